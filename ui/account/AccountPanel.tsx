import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import {
  captchaConfig,
  deleteAccount,
  fetchMe,
  fetchSessions,
  revokeOtherSessions,
  revokeSession,
  signOut,
  unbindIdent,
  type IdentKind,
  type Me,
  type Session,
} from "../data/service";
import { BindDialog } from "./BindDialog";
import { DataCard, DeletionCard, DevicesCard, IdentityCard, MethodsCard, PasswordCard } from "./AccountCards";
import { PasswordDialog } from "./PasswordDialog";
import { VerifyDialog } from "./VerifyDialog";
import { messageOf } from "./account-rules";
import { OperationRunner, type RunOptions } from "./account-run";
import { copyAllData, exportData } from "./account-export";
import { useSunnyLook } from "./useSunnyLook";
import { useToast } from "../shared/useToast";

export const SIGN_OUT_AFTER_DELETE_MS = 1500;

type OpenDialog = { kind: "bind"; ident: IdentKind } | { kind: "password" } | { kind: "verify" } | null;

/**
 * "账号与安全": identities, password, devices, export and deletion, as a
 * full-page layer; opened for the export, it brings the data card into view
 * with its first button focused.
 */
export function AccountPanel({ onClose, focus }: { onClose: () => void; focus?: "export" }) {
  const look = useSunnyLook();
  const [toast, say] = useToast();
  const [me, setMe] = useState<Me | null>(null);
  const [sessions, setSessions] = useState<Session[]>([]);
  const [loadError, setLoadError] = useState("");
  const [appId, setAppId] = useState<string | null>(null);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const meRef = useRef<Me | null>(null);
  const live = useRef(true);
  const dataCard = useRef<HTMLDivElement>(null);
  const loaded = me !== null;
  useEffect(() => {
    if (focus !== "export" || !loaded) return;
    dataCard.current?.scrollIntoView?.({ block: "center" });
    dataCard.current?.querySelector("button")?.focus();
  }, [focus, loaded]);

  const load = useCallback(async () => {
    try {
      const [account, devices] = await Promise.all([fetchMe(), fetchSessions()]);
      if (!live.current) return;
      meRef.current = account;
      setMe(account);
      setSessions(Array.isArray(devices) ? devices : []);
      setLoadError("");
    } catch (e) {
      if (live.current) setLoadError(messageOf(e));
    }
  }, []);

  useEffect(() => {
    live.current = true;
    void captchaConfig().then((id) => live.current && setAppId(id));
    void load();
    return () => {
      live.current = false;
    };
  }, [load]);

  const runner = useMemo(
    () =>
      new OperationRunner({
        say,
        reload: load,
        canVerify: () => meRef.current !== null,
        askVerify: () => setDialog({ kind: "verify" }),
      }),
    [say, load],
  );
  const run = useCallback((operation: () => Promise<unknown>, options: RunOptions = {}) => runner.run(operation, options), [runner]);
  const closeDialog = useCallback(() => setDialog(null), []);

  const unbind = (kind: IdentKind) => run(() => unbindIdent(kind), { success: () => say(kind === "phone" ? "已解绑手机号" : "已解绑邮箱") });
  const revoke = (s: Session) => run(() => revokeSession(s.id), { success: () => say((s.deviceName || "设备") + " 已退出") });
  const revokeOthers = () => run(revokeOtherSessions, { success: () => say("其他设备都已退出") });
  const remove = () =>
    run(deleteAccount, {
      // The account is gone for this session: nothing to load again.
      reload: false,
      success: () => {
        say("已提交注销，7 天内再登录就能撤销");
        setTimeout(() => {
          signOut();
          location.reload();
        }, SIGN_OUT_AFTER_DELETE_MS);
      },
    });

  // Over the whole window, outside the screen that opened it.
  return createPortal(
    <div className="fixed inset-0 z-40 overflow-y-auto" data-testid="account-panel" role="region" aria-label="账号与安全">
      <div className="sunny" data-sky={look}>
        <div className="grain" />
        <div className="relative mx-auto max-w-[980px] px-6 py-8">
          <button type="button" onClick={onClose} className="mb-6 font-[family-name:var(--sans)] text-[14px] text-[var(--ink-2)] hover:text-[var(--ink)]">
            ← 返回
          </button>
          {!me ? (
            <div className="rounded-[20px] border border-[var(--panel-edge)] bg-[var(--panel)] p-8 text-center font-[family-name:var(--sans)]" style={{ boxShadow: "var(--shadow)" }}>
              <p className="text-[14px] text-[var(--ink-2)]">正在读取账号信息…</p>
              {loadError && (
                <>
                  <p className="mt-2 text-[13px] text-[var(--err)]">{loadError}</p>
                  <button type="button" onClick={() => void load()} className="mt-3 rounded-full border border-[var(--line-strong)] px-4 py-1 text-[13px]">
                    重试
                  </button>
                </>
              )}
            </div>
          ) : (
            <div className="grid gap-5 md:grid-cols-2">
              <div className="space-y-5">
                <IdentityCard me={me} />
                <PasswordCard hasPassword={me.hasPassword} onEdit={() => setDialog({ kind: "password" })} />
                <DeletionCard onDelete={() => void remove()} />
              </div>
              <div className="space-y-5">
                <MethodsCard
                  me={me}
                  onBind={(ident) => setDialog({ kind: "bind", ident })}
                  onUnbind={(kind) => void unbind(kind)}
                  onApple={() => say("Apple 登录即将开放")}
                />
                <DevicesCard sessions={sessions} now={new Date()} onRevoke={(s) => void revoke(s)} onRevokeOthers={() => void revokeOthers()} />
                <div ref={dataCard}>
                  <DataCard fragmentCount={me.fragmentCount} onExport={(format) => void exportData(format, say)} onCopy={() => void copyAllData(say)} />
                </div>
              </div>
            </div>
          )}
        </div>
        {dialog?.kind === "bind" && <BindDialog kind={dialog.ident} appId={appId} run={run} say={say} onClose={closeDialog} />}
        {dialog?.kind === "password" && me && <PasswordDialog hasPassword={me.hasPassword} run={run} say={say} onClose={closeDialog} />}
        {dialog?.kind === "verify" && me && (
          <VerifyDialog
            me={me}
            appId={appId}
            onVerified={() => {
              setDialog(null);
              void runner.verified();
            }}
            onCancel={() => {
              setDialog(null);
              runner.cancelled();
            }}
          />
        )}
        {toast}
      </div>
    </div>,
    document.body,
  );
}
