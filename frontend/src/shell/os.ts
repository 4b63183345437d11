import { invoke } from "./core";

export const platform = () => invoke<string>("plugin:os|platform");
export const version = () => invoke<string>("plugin:os|version");
export const type = () => invoke<string>("plugin:os|os_type");
export const family = () => invoke<string>("plugin:os|family");
export const arch = () => invoke<string>("plugin:os|arch");
export const locale = () => invoke<string>("plugin:os|locale");
export const exeExtension = () => invoke<string>("plugin:os|exe_extension");
