// The two small scripts index.html runs inline while the first screen's markup is on its way in,
// before the application's code: they give the first frame what React would give it at once.
import { DEFAULT_THEME, THEME_KEY } from '../theme/theme.ts';

/** Where the head script keeps the input that reaches the page before the application is in place:
 * calling it stops keeping and hands over what was kept. */
export const EARLY_INPUT_GLOBAL = '__KORVANEL_EARLY_INPUT__';
/** The desktop shell's handler that hears of the page's first painted frame (it only logs it). */
export const FRAME_HANDLER = 'korvanelFrame';

/** When the application's code starts at the latest, painted or not. */
export const LATEST_START_MS = 250;

/** What the head script keeps from the static frame, each with the index path of its target among
 * element children from #root (the same element in the application's frame). */
export const KEPT_INPUT = ['pointerdown', 'click', 'keydown', 'keyup', 'focusin'] as const;

/** In the head: the stored theme's class on the document root (a stored "system" follows the
 * system's preference, anything else not a theme counts as the default), and the input keeping. */
export const headScript = `(function(){var d=document.documentElement,s=null;try{s=localStorage.getItem(${JSON.stringify(THEME_KEY)})}catch(e){}
var t=s==="light"||s==="dark"||s==="system"?s:${JSON.stringify(DEFAULT_THEME)};
if(t==="system")t=window.matchMedia&&matchMedia("(prefers-color-scheme: dark)").matches?"dark":"light";
d.classList.add(t);
var kept=[],types=${JSON.stringify(KEPT_INPUT)};
function keep(e){var p=[],n=e.target;while(n&&n.parentElement&&n.id!=="root"){p.unshift([].indexOf.call(n.parentElement.children,n));n=n.parentElement}kept.push({event:e,path:n&&n.id==="root"?p:null})}
types.forEach(function(x){addEventListener(x,keep,true)});
window.${EARLY_INPUT_GLOBAL}=function(){types.forEach(function(x){removeEventListener(x,keep,true)});var all=kept;kept=[];return all}})();`;

/** Right after #root: a viewer window draws none of the main window's frame; the desktop shell
 * hears once the first frame is painted (from the frame callback, a task after it is on screen);
 * and the application's code `main` (fetched meanwhile as a module preload) starts then, so its run
 * does not hold that frame back, or after a moment at the latest (a page not drawn yet, hidden). */
export function bodyScript(main: string): string {
  return `(function(){if(new URLSearchParams(location.search).get("mode")==="viewer")document.getElementById("root").textContent="";
var h=window.webkit&&webkit.messageHandlers&&webkit.messageHandlers.${FRAME_HANDLER},started=false;
function start(){if(started)return;started=true;var s=document.createElement("script");s.type="module";s.crossOrigin="";s.src=${JSON.stringify(main)};document.head.appendChild(s)}
requestAnimationFrame(function(){setTimeout(function(){if(h)h.postMessage("painted");start()},0)});setTimeout(start,${LATEST_START_MS})})();`;
}
