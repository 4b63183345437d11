// Toasts are raised all over the first screen's code, but the code that shows them loads after
// the first frame. A toast raised before that code has arrived waits here, in order, with the id
// it was given, and is handed on once it has: nothing raised at start is lost or shown twice.
import type { ExternalToast, toast as sonnerToast } from 'sonner';

export type ToastFunction = typeof sonnerToast;
type Message = Parameters<ToastFunction>[0];
type ToastId = string | number;
type Kind = 'success' | 'error' | 'info' | 'warning' | 'loading';

export interface Toast {
  (message: Message, options?: ExternalToast): ToastId;
  success(message: Message, options?: ExternalToast): ToastId;
  error(message: Message, options?: ExternalToast): ToastId;
  info(message: Message, options?: ExternalToast): ToastId;
  warning(message: Message, options?: ExternalToast): ToastId;
  loading(message: Message, options?: ExternalToast): ToastId;
  dismiss(id?: ToastId): void;
}

export interface DeferredToast {
  toast: Toast;
  /** Loads the toast code (once; again after a failed load) and hands on what waited for it. */
  load(): Promise<ToastFunction>;
}

/** A `toast` that works before `loadCode` has given the real one. */
export function deferredToast(loadCode: () => Promise<ToastFunction>): DeferredToast {
  let real: ToastFunction | null = null;
  let loading: Promise<ToastFunction> | null = null;
  const waiting: Array<(t: ToastFunction) => void> = [];
  let nextId = 0;

  const load = (): Promise<ToastFunction> =>
    (loading ??= loadCode().then(
      (t) => {
        real = t;
        for (const call of waiting.splice(0)) call(t);
        return t;
      },
      (error: unknown) => {
        loading = null; // the next toast or load asks again; what waits keeps waiting
        throw error;
      },
    ));

  const later = (call: (t: ToastFunction) => void) => {
    waiting.push(call);
    load().catch((e: unknown) => console.error('[Toast] the toast code did not load:', e, waiting.length, 'waiting'));
  };

  const raise = (kind: Kind | null) => (message: Message, options?: ExternalToast): ToastId => {
    const show = (t: ToastFunction, o?: ExternalToast) => (kind ? t[kind](message, o) : t(message, o));
    if (real) return show(real, options);
    // The caller may update or dismiss it by this id before the code arrives.
    const id = options?.id ?? `kv-toast-${++nextId}`;
    later((t) => show(t, { ...options, id }));
    return id;
  };

  const toast = Object.assign(raise(null), {
    success: raise('success'),
    error: raise('error'),
    info: raise('info'),
    warning: raise('warning'),
    loading: raise('loading'),
    dismiss(id?: ToastId) {
      if (real) real.dismiss(id);
      else later((t) => t.dismiss(id));
    },
  });
  return { toast, load };
}

const shared = deferredToast(() => import('sonner').then((m) => m.toast));

export const toast: Toast = shared.toast;
export const loadToastCode = shared.load;
