// The floor under any "first pixels" figure in an engine: a new WebGL2 canvas the size of the
// view, cleared once, until the next animation frame. Software GL (SwiftShader in Chromium,
// llvmpipe in the window under Xvfb) has a cost of its own here.

/** Page-side source of one measurement: an async function answering milliseconds. */
export const emptyWebglFrameSource = `async () => {
  const started = performance.now();
  const c = document.createElement("canvas");
  c.width = innerWidth * devicePixelRatio;
  c.height = innerHeight * devicePixelRatio;
  c.style.cssText = "position:fixed;left:0;top:0;width:100vw;height:100vh;pointer-events:none";
  document.body.appendChild(c);
  const gl = c.getContext("webgl2");
  gl.clearColor(1, 1, 1, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  await new Promise(requestAnimationFrame);
  const ms = performance.now() - started;
  gl.getExtension("WEBGL_lose_context")?.loseContext();
  c.remove();
  return ms;
}`;

/** Median of `runs` measurements, each taken by `measureOnce()` (resolving milliseconds). */
export async function medianFloor(measureOnce, runs = 7) {
  const ms = [];
  for (let i = 0; i < runs; i++) ms.push(await measureOnce());
  return ms.sort((a, b) => a - b)[Math.floor(runs / 2)];
}
