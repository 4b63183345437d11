import { invoke } from "./core";

export const exit = (code = 0) => invoke<void>("plugin:process|exit", { code });
export const relaunch = () => invoke<void>("plugin:process|restart");
