// The account panel's run: every identity, password, device and deletion
// operation goes through it, so a refusal that asks for a fresh identity
// check opens the verification and the same operation is repeated after it.

import { ServiceError } from "../data/service";
import { messageOf } from "./account-rules";

export interface RunHooks {
  say(text: string): void;
  /** Loads the account record and the device list again. */
  reload(): Promise<void> | void;
  /** Whether the account record is loaded, so a verification target can be found. */
  canVerify(): boolean;
  askVerify(): void;
}

export interface RunOptions {
  success?: () => void;
  /** Reload after success; off when the account is gone afterwards. */
  reload?: boolean;
}

export class OperationRunner {
  private pending: (() => Promise<void>) | null = null;

  constructor(private readonly hooks: RunHooks) {}

  async run(operation: () => Promise<unknown>, options: RunOptions = {}): Promise<void> {
    try {
      await operation();
    } catch (error) {
      if (error instanceof ServiceError && error.needVerify && this.hooks.canVerify()) {
        this.pending = () => this.run(operation, options);
        this.hooks.askVerify();
      } else {
        this.hooks.say(messageOf(error));
      }
      return;
    }
    options.success?.();
    if (options.reload !== false) await this.hooks.reload();
  }

  /** The verification passed: the remembered operation runs again. */
  verified(): Promise<void> {
    const repeat = this.pending;
    this.pending = null;
    return repeat ? repeat() : Promise.resolve();
  }

  cancelled(): void {
    this.pending = null;
  }

  get waiting(): boolean {
    return this.pending !== null;
  }
}
