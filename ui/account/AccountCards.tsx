// The cards of the account panel; they show what they are given and hand
// every action back to the panel.
import { useState, type ReactNode } from "react";
import type { IdentKind, Me, Session } from "../data/service";
import { relativeTime } from "../shared/time-labels";
import { groupThousands, joinLine } from "./account-rules";

export function Card({ title, note, label, children }: { title?: string; note?: string; label?: string; children: ReactNode }) {
  return (
    <section
      aria-label={label ?? title}
      className="rounded-[20px] border border-[var(--panel-edge)] bg-[var(--panel)] p-6"
      style={{ boxShadow: "var(--shadow)" }}
    >
      {title && (
        <header className="mb-3 flex items-baseline justify-between gap-3">
          <h3 className="text-[17px] font-semibold">{title}</h3>
          {note && <span className="font-[family-name:var(--sans)] text-[12px] text-[var(--ink-3)]">{note}</span>}
        </header>
      )}
      {children}
    </section>
  );
}

export function SmallButton({ danger, ...props }: React.ButtonHTMLAttributes<HTMLButtonElement> & { danger?: boolean }) {
  return (
    <button
      type="button"
      className={
        "h-8 shrink-0 rounded-full border px-3.5 font-[family-name:var(--sans)] text-[12.5px] disabled:cursor-not-allowed disabled:opacity-50 " +
        (danger ? "border-[var(--err)] text-[var(--err)] hover:bg-[var(--err)] hover:text-[#fdfbf4]" : "border-[var(--line-strong)] text-[var(--ink-2)] hover:border-[var(--accent)] hover:text-[var(--ink)]")
      }
      {...props}
    />
  );
}

function Badge({ on, children }: { on: boolean; children: ReactNode }) {
  return (
    <span className={"rounded-full border px-2 py-px text-[11px] " + (on ? "border-[var(--ok)] text-[var(--ok)]" : "border-[var(--line)] text-[var(--ink-3)]")}>
      {children}
    </span>
  );
}

function Row({ name, detail, children }: { name: string; detail: ReactNode; children?: ReactNode }) {
  return (
    <div role="group" aria-label={name} className="flex items-center gap-3 border-t border-[var(--line)] py-3 font-[family-name:var(--sans)] first:border-t-0">
      <div className="min-w-0 flex-1">
        <div className="text-[14px] text-[var(--ink)]">{name}</div>
        <div className="truncate text-[12.5px] text-[var(--ink-3)]">{detail}</div>
      </div>
      {children}
    </div>
  );
}

export function IdentityCard({ me }: { me: Me }) {
  return (
    <Card label="我的账号">
      <div className="flex items-center gap-4">
        <div className="grid h-14 w-14 place-items-center rounded-full bg-[var(--seal)] text-[26px] font-bold text-[#fdfbf4]" aria-hidden="true">
          Q
        </div>
        <div className="min-w-0">
          <h2 className="text-[22px] font-semibold">账号与安全</h2>
          <div className="font-[family-name:var(--sans)] text-[12.5px] text-[var(--ink-3)]">内部编号 {me.userId}</div>
          <div className="font-[family-name:var(--sans)] text-[13px] text-[var(--ink-2)]" data-testid="join-line">
            {joinLine(me.createdAt, me.fragmentCount)}
          </div>
        </div>
      </div>
    </Card>
  );
}

export function PasswordCard({ hasPassword, onEdit }: { hasPassword: boolean; onEdit: () => void }) {
  return (
    <Card title="密码">
      <Row name={hasPassword ? "已设置" : "还没设置"} detail="邮箱 + 密码登录时用">
        <SmallButton onClick={onEdit}>{hasPassword ? "修改" : "设置"}</SmallButton>
      </Row>
    </Card>
  );
}

export function DeletionCard({ onDelete }: { onDelete: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <Card title="注销账号">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className="font-[family-name:var(--sans)] text-[13px] text-[var(--seal-ink)] hover:underline"
      >
        了解注销会发生什么
      </button>
      {open && (
        <div className="mt-3 font-[family-name:var(--sans)] text-[13px] leading-relaxed text-[var(--ink-2)]">
          <p>注销后 7 天内再登录一次，就当没注销过。7 天后，碎片、主题、备忘和所有登录方式一起删除，不能恢复。动手前建议先导出一份。</p>
          <div className="mt-3">
            <SmallButton danger onClick={onDelete}>
              我想好了，注销
            </SmallButton>
          </div>
        </div>
      )}
    </Card>
  );
}

interface MethodsProps {
  me: Me;
  onBind: (kind: IdentKind) => void;
  onUnbind: (kind: IdentKind) => void;
  onApple: () => void;
}

export function MethodsCard({ me, onBind, onUnbind, onApple }: MethodsProps) {
  // The last way in cannot be given up.
  const lastOne = me.idents.length <= 1;
  const identRow = (kind: IdentKind, name: string, suffix = "") => {
    const ident = me.idents.find((i) => i.kind === kind);
    return (
      <Row name={name} detail={ident ? ident.masked + suffix : "还没绑定"}>
        <Badge on={!!ident}>{ident ? "已绑定" : "未绑定"}</Badge>
        {ident ? (
          <SmallButton disabled={lastOne} title={lastOne ? "至少留一种登录方式" : undefined} onClick={() => onUnbind(kind)}>
            解绑
          </SmallButton>
        ) : (
          <SmallButton onClick={() => onBind(kind)}>绑定</SmallButton>
        )}
      </Row>
    );
  };
  return (
    <Card title="登录方式" note="至少留一种；绑两种，换号时用得上">
      {identRow("phone", "手机号")}
      {identRow("email", "邮箱", me.hasPassword ? " · 已设密码" : "")}
      {lastOne && me.idents.length === 1 && <p className="-mt-1 pb-1 font-[family-name:var(--sans)] text-[11.5px] text-[var(--ink-3)]">至少留一种登录方式</p>}
      <Row name="微信" detail="备案下来后开放">
        <Badge on={false}>未绑定</Badge>
        <SmallButton disabled>绑定</SmallButton>
      </Row>
      <Row name="Apple" detail="绑定后可以用 Apple 账号直接登录">
        <Badge on={false}>未绑定</Badge>
        <SmallButton onClick={onApple}>绑定</SmallButton>
      </Row>
    </Card>
  );
}

interface DevicesProps {
  sessions: Session[];
  now: Date;
  onRevoke: (session: Session) => void;
  onRevokeOthers: () => void;
}

export function DevicesCard({ sessions, now, onRevoke, onRevokeOthers }: DevicesProps) {
  const others = sessions.some((s) => !s.current);
  return (
    <Card title="登录设备" note="90 天没用过的会自动退出">
      {sessions.map((s) => (
        <Row key={s.id} name={s.deviceName || "未命名设备"} detail={s.current ? "正在使用" : relativeTime(s.lastSeenAt, now)}>
          {s.current ? <Badge on>这台设备</Badge> : <SmallButton onClick={() => onRevoke(s)}>退出</SmallButton>}
        </Row>
      ))}
      <div className="mt-2">
        <SmallButton disabled={!others} onClick={onRevokeOthers}>
          退出其他所有设备
        </SmallButton>
      </div>
    </Card>
  );
}

interface DataProps {
  fragmentCount: number;
  onExport: (format: "markdown" | "json") => void;
  onCopy: () => void;
}

export function DataCard({ fragmentCount, onExport, onCopy }: DataProps) {
  return (
    <Card title="我的数据" note="你的东西随时能带走">
      <Row name="导出全部碎片" detail={`${groupThousands(fragmentCount)} 条碎片，连同主题和备忘`} />
      <div className="flex flex-wrap gap-2">
        <SmallButton onClick={() => onExport("markdown")}>Markdown</SmallButton>
        <SmallButton onClick={() => onExport("json")}>JSON</SmallButton>
        <SmallButton onClick={onCopy}>复制全部</SmallButton>
      </div>
    </Card>
  );
}
