"use strict";

// The host is filled in when the page is embedded into the program.
const SERVICE_HOST = "@ZENVARO_SERVICE_HOST@";
const SERVICE_ORIGIN = "https://" + SERVICE_HOST;
const PROBE_TIMEOUT_MS = 8000;
const RETRY_DELAY_MS = 15000;

const OPENING_TEXT = "Opening " + SERVICE_HOST + "\u2026";
const UNREACHABLE_TEXT =
  SERVICE_HOST + " isn't answering right now. Zenvaro will try again in a moment.";
const OFFLINE_TEXT = "You're offline. Zenvaro opens as soon as this PC is back online.";

// The fragment carries an already percent-encoded path and query; decoding it
// would turn an encoded "%26" in the query into a real "&".
function chooseTarget(fragment) {
  const wanted = fragment === "" ? "/" : fragment;
  const acceptable =
    wanted.startsWith("/") && !wanted.startsWith("//") && !wanted.includes("\\");
  const target = new URL(acceptable ? wanted : "/", SERVICE_ORIGIN);
  return target.origin === SERVICE_ORIGIN ? target.href : SERVICE_ORIGIN + "/";
}

// Any answer at all means the service is reachable; a no-cors answer is
// opaque and never read.
async function probe() {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
  try {
    await fetch(SERVICE_ORIGIN + "/health", {
      mode: "no-cors",
      cache: "no-store",
      signal: controller.signal,
    });
    return true;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

const target = chooseTarget(location.hash.slice(1));
const statusLine = document.getElementById("status");
const retryButton = document.getElementById("retry");
let retryTimer = null;

function cancelRetry() {
  if (retryTimer !== null) {
    clearTimeout(retryTimer);
    retryTimer = null;
  }
}

async function attempt() {
  cancelRetry();
  retryButton.hidden = true;
  statusLine.textContent = OPENING_TEXT;
  if (await probe()) {
    // Replacing keeps the launcher out of the history, so Back never returns to it.
    location.replace(target);
    return;
  }
  statusLine.textContent = navigator.onLine ? UNREACHABLE_TEXT : OFFLINE_TEXT;
  retryButton.hidden = false;
  // A probe started by the "online" event may fail while another is in
  // flight; only one timed retry may be pending.
  cancelRetry();
  retryTimer = setTimeout(attempt, RETRY_DELAY_MS);
}

// The window opens the launcher "?waiting" when it lost a page of the site
// that it had shown: it says so at once, and tries only when asked, so a
// page that keeps failing never keeps the window loading.
function wait() {
  statusLine.textContent = navigator.onLine ? UNREACHABLE_TEXT : OFFLINE_TEXT;
  retryButton.hidden = false;
}

retryButton.addEventListener("click", attempt);
window.addEventListener("online", attempt);
if (location.search === "?waiting") {
  wait();
} else {
  attempt();
}
