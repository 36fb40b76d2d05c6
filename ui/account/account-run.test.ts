import { describe, expect, it, vi } from "vitest";
import { ServiceError } from "../data/service";
import { OperationRunner } from "./account-run";

function harness(loaded = true) {
  const hooks = { say: vi.fn(), reload: vi.fn(), canVerify: vi.fn(() => loaded), askVerify: vi.fn() };
  return { hooks, runner: new OperationRunner(hooks) };
}

const needVerify = () => new ServiceError("为了账号安全，请先验证身份", 403, true);

describe("the account panel's run", () => {
  it("runs the operation, then its success step, then loads the account again", async () => {
    const { hooks, runner } = harness();
    const order: string[] = [];
    hooks.reload.mockImplementation(() => void order.push("reload"));
    await runner.run(async () => order.push("op"), { success: () => order.push("success") });
    expect(order).toEqual(["op", "success", "reload"]);
  });

  it("a refusal asking for verification opens it; after it the same operation repeats by itself", async () => {
    const { hooks, runner } = harness();
    const operation = vi.fn().mockRejectedValueOnce(needVerify()).mockResolvedValueOnce(undefined);
    const success = vi.fn();
    await runner.run(operation, { success });
    expect(hooks.askVerify).toHaveBeenCalledTimes(1);
    expect(success).not.toHaveBeenCalled();
    expect(hooks.say).not.toHaveBeenCalled();
    expect(runner.waiting).toBe(true);

    await runner.verified();
    expect(operation).toHaveBeenCalledTimes(2);
    expect(success).toHaveBeenCalledTimes(1);
    expect(hooks.reload).toHaveBeenCalledTimes(1);
    expect(runner.waiting).toBe(false);
  });

  it("cancelling the verification forgets the operation", async () => {
    const { runner } = harness();
    const operation = vi.fn().mockRejectedValue(needVerify());
    await runner.run(operation);
    runner.cancelled();
    await runner.verified();
    expect(operation).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["the service's text", new ServiceError("至少保留一种登录方式", 400), true, "至少保留一种登录方式"],
    ["a failure without text", new ServiceError("", 500), true, "操作失败"],
    ["a verification asked before the account is loaded", needVerify(), false, "为了账号安全，请先验证身份"],
  ])("toasts %s", async (_name, error, loaded, text) => {
    const { hooks, runner } = harness(loaded);
    await runner.run(() => Promise.reject(error));
    expect(hooks.say).toHaveBeenCalledWith(text);
    expect(hooks.askVerify).not.toHaveBeenCalled();
    expect(hooks.reload).not.toHaveBeenCalled();
  });

  it("skips the reload when asked to (the deleted account has nothing to load)", async () => {
    const { hooks, runner } = harness();
    await runner.run(async () => {}, { reload: false });
    expect(hooks.reload).not.toHaveBeenCalled();
  });
});
