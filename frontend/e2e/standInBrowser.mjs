// The "system browser" of the real-window sign-in test: opens the address it is given, fills in
// the stand-in provider's login and consent forms (login from KV_LOGIN), and follows the redirect
// back to the application's loopback listener. Installed as `xdg-open` on the test's PATH.
const jar = new Map();
const cookies = () => [...jar].map(([k, v]) => `${k}=${v}`).join("; ");

async function request(url, init = {}) {
  const res = await fetch(url, { ...init, redirect: "manual", headers: { ...(init.headers ?? {}), cookie: cookies() } });
  for (const c of res.headers.getSetCookie()) {
    const [pair] = c.split(";");
    const eq = pair.indexOf("=");
    jar.set(pair.slice(0, eq).trim(), pair.slice(eq + 1).trim());
  }
  return res;
}

let url = process.argv[2];
for (let step = 0; step < 20; step++) {
  const res = await request(url);
  if (res.status >= 300 && res.status < 400) {
    url = new URL(res.headers.get("location"), url).href;
    continue;
  }
  const html = await res.text();
  if (new URL(url).pathname === "/callback") process.exit(0);
  const action = html.match(/<form[^>]*action="([^"]+)"/)?.[1];
  if (!action) {
    console.error(`stand-in browser: no form at ${url}: ${html.slice(0, 200)}`);
    process.exit(1);
  }
  // The form's own hidden fields go back with it.
  const body = new URLSearchParams();
  for (const [, name, value] of html.matchAll(/<input[^>]*type="hidden"[^>]*name="([^"]+)"[^>]*value="([^"]*)"/g)) body.set(name, value);
  if (html.includes('name="login"')) {
    body.set("login", process.env.KV_LOGIN ?? "alice");
    body.set("password", "any");
  }
  const posted = await request(new URL(action, url).href, { method: "POST", body, headers: { "content-type": "application/x-www-form-urlencoded" } });
  url = new URL(posted.headers.get("location") ?? url, url).href;
}
console.error("stand-in browser: too many steps");
process.exit(1);
