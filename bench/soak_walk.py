"""The soak's walk through the site: the script every page of the service
ends with, and the driver's side of its stops."""

import json
import time
import urllib.parse

from window_harness import control

# The pages of the walk; the step after each stop opens /sets.
PAGES = ["/", "/sets", "/search?q=drake", "/cards/at-7", "/collection", "/cards/go-44", "/about",
         "/collection/alerts", "/search?q=tides", "/account", "/cards/nm-12", "/privacy",
         "/collection/watchlist", "/terms", "/cards/at-19", "/signin?return_to=%2Fsets", "/cards/nm-31"]
# Addresses the window refuses or hands to the desktop, in turn.
ELSEWHERE = ["file:///etc/hosts", "http://127.0.0.1:9/", "mailto:help@elsewhere.example",
             "https://elsewhere.example/x"]
DWELL_MS = 200

# Out of every 25 steps: 5 a page with frames, 10 the checkout, 15 the site's
# sign-in link, 20 an address of ELSEWHERE; the rest pages of PAGES.
PAGE_SCRIPT = """(function(){
var q=new URLSearchParams(location.search);
if(window.top!==window){var h=q.get('hop');if(h)setTimeout(function(){location.href=h;},150);return;}
if(!q.has('soak'))return;
var n=+q.get('soak'),E=%(every)d,T=%(total)d,D=%(dwell)d,P=%(pages)s,R=%(elsewhere)s;
function page(k){var p=k%%E==1?'/sets':P[k%%P.length];
return p+(p.indexOf('?')<0?'?':'&')+'soak='+k+(k%%25==5?'&frames=1':'');}
function leaves(k){var m=k%%25;return m==10||m==15||m==20;}
function target(k){var m=k%%25;
if(m==10)return'https://checkout.stripe.com/c/pay/cs_soak_'+k;
if(m==15)return'/auth/login?provider=apple&return_to=%%2Fsets&soak='+k;
if(m==20)return R[Math.floor(k/25)%%R.length];
return page(k);}
function report(k){return fetch('/soak/at?n='+k,{cache:'no-store'}).catch(function(){});}
function go(k){var j=k+1;location.href=target(j);if(leaves(j))setTimeout(function(){next(j);},3*D);}
function hold(k){fetch('/soak/go?n='+k,{cache:'no-store'}).then(function(a){
if(a.ok)go(k);else setTimeout(function(){hold(k);},250);},function(){setTimeout(function(){hold(k);},250);});}
function next(k){report(k).then(function(){if(k>=T)return;if(k%%E==0)hold(k);else go(k);});}
function frames(){var a=document.createElement('iframe');a.src='/cards/at-7?hop='+encodeURIComponent('/about');
var b=document.createElement('iframe');
b.srcdoc="<p>moving<script>setTimeout(function(){location.href='https://elsewhere.example/inner';},100)<\\/script>";
document.body.appendChild(a);document.body.appendChild(b);}
function start(){if(q.has('frames'))frames();setTimeout(function(){next(n);},q.has('frames')?6*D:D);}
if(document.readyState=='complete')start();else addEventListener('load',start);
})();"""

PAUSE_TIMEOUT_S = 600
STALL_S = 60


class SoakError(Exception):
    pass


# --- the walk ----------------------------------------------------------------

def install_walk(total, every):
    script = PAGE_SCRIPT % {"every": every, "total": total, "dwell": DWELL_MS, "pages": json.dumps(PAGES),
                            "elsewhere": json.dumps(ELSEWHERE)}
    control("POST", "/settings", {"page_script": script, "auto_approve": True})


def reached():
    """The highest step the walk has reported."""
    steps = [int(dict(urllib.parse.parse_qsl(r["query"])).get("n", -1)) for r in control("GET", "/log?path=/soak/at")]
    return max(steps, default=-1)


def wait_for_step(step, process):
    """Waits until the walk reports `step`; fails when it stops moving."""
    deadline = time.monotonic() + PAUSE_TIMEOUT_S
    last, moved = -1, time.monotonic()
    while True:
        now = reached()
        if now >= step:
            return
        if now != last:
            last, moved = now, time.monotonic()
        if process.poll() is not None:
            raise SoakError("the window ended with status %s at step %d" % (process.returncode, last))
        if time.monotonic() - moved > STALL_S or time.monotonic() > deadline:
            raise SoakError("the walk stopped at step %d on its way to %d" % (last, step))
        time.sleep(0.2)


def release_pause():
    control("POST", "/faults", {"path": "/soak/go", "status": 200, "body": "go", "content_type": "text/plain",
                                "times": 1})
