#!/usr/bin/python3
"""The server's API and its page between a real sound server, curl and a real browser.
   http_test.py HOST PRIVATE_SERVER api|page"""
import html, json, os, re, shutil, socket, subprocess, sys, tempfile, time, urllib.request

if sys.argv[-1] == "page" and not shutil.which("chromedriver"):
    print("skipped: the package chromium-driver is not installed")
    sys.exit(77)
if len(sys.argv) == 4:
    os.execv(sys.argv[2], [sys.argv[2], sys.executable, __file__, sys.argv[1], sys.argv[3]])
host, folder = sys.argv[1], tempfile.mkdtemp()
NAME, MULAW, WAV = 'Tür "1" \\ <b>&\'', "Content-Type: audio/basic", "Content-Type: audio/wav"
AMY = ["--digest", "-u", "amy:correct horse"]

def await_that(what, is_so):
    end = time.monotonic() + 60
    while not is_so():
        assert time.monotonic() < end, f"not seen: {what}"
        time.sleep(0.1)

def with_server(test, *options):
    global port, server
    server = subprocess.Popen([host, "serve", "--dir", folder, "--rtsp-port=0", "--http-port=0", *options],
                              stdout=subprocess.PIPE, text=True)
    try:
        port = next(int(url[1]) for line in server.stdout if (url := re.match(r"http://127.0.0.1:(\d+)", line)))
        test()
        server.terminate()
        assert server.wait(60) == 0, "the server ended badly"
    finally:
        server.kill()

def start_curl(path, *options):
    return subprocess.Popen(["curl", "-s", *options, f"http://127.0.0.1:{port}/{path}"], bufsize=0,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE)

def curl(path, *options):  # returns the status and the body
    body, _, status = start_curl(path, "-m60", "-w", "\n%{http_code}", *options).communicate()[0].rpartition(b"\n")
    return int(status), body.decode()

def put(body, *options):
    return ["-X", "PUT", "-H", "Content-Type: application/json", "-d", body, *options]

def channel(number, *options):
    return json.loads(curl(f"api/channels/{number}", *options)[1])

def send(text):  # sends a text, from a client with a small buffer
    client = socket.create_connection(("127.0.0.1", port), 60)
    client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
    client.sendall(text.encode())
    return client

def descriptors():
    return len(os.listdir(f"/proc/{server.pid}/fd"))

def leave():  # clients who get events, listen, or are refused while they send, come and go
    events, listener = (send(f"GET {path} HTTP/1.1\r\nHost: localhost\r\n\r\n")
                        for path in ("/api/events", "/api/channels/0/audio.wav"))
    assert events.recv(12) == listener.recv(12) == b"HTTP/1.1 200"
    refused = send("POST /metrics HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n")
    assert refused.recv(12) == b"HTTP/1.1 405"
    events.close(), listener.close(), refused.close()

def test_api():
    leave()
    await_that("the clients' end", lambda: not channel(0)["clients"])
    before = descriptors()
    for _ in range(8):
        leave()
    await_that(f"{before} descriptors again", lambda: descriptors() <= before)
    for status, path, *options in [
            (404, "nothing"), (404, "api/channels/9/audio.wav"), (404, "api/channels/00"),
            (404, "api/channels/9", *put('{"name": "a"}')),
            (404, "api/channels/0/audio", "-H", MULAW, "-d", "x"), (404, "api/channels/1/audio.wav"),
            (405, "api/channels/0", "-X", "DELETE"), (405, "metrics", "-d", "x"), (400, "api/channels/1/talk"),
            (400, "api/channels/0", *put("[" * 4000)), (400, "api/channels/0", *put('{"enabled": 1}')),
            (400, "api/channels/0", *put('{"name": "a\\nb"}')), (400, "api/channels/0", *put('{"name": ""}')),
            (411, "api/channels/0", *put("{}", "-H", "Transfer-Encoding: chunked")),
            (413, "api/channels/0", *put(" " * 5000)),
            (413, "api/channels/0", *put("{}", "-H", f"Content-Length: {2**64 - 1}")),
            (415, "api/channels/0", "-X", "PUT", "-d", "{}"),
            (415, "api/channels/1/audio", "-d", "x"), (415, "api/channels/1/audio", "-H", WAV, "-d", "RIFX" * 9),
            (403, "api/channels/0", *put('{"name": "theirs"}', "-H", "Origin: http://other.example")),
            (403, "api/channels/0/audio.wav", "-H", "Sec-Fetch-Site: cross-site"),
            (403, "", "-H", "Host: other.example")]:
        got, body = curl(path, *options)
        assert got == status and json.loads(body)["error"].endswith("."), (status, path, options, got, body)
    assert channel(0, *put(json.dumps({"name": NAME})))["name"] == NAME
    assert NAME in html.unescape(curl("description.xml")[1])
    metrics = curl("metrics")[1]
    assert 'tamborin_frames_total{channel="0",name="Tür \\"1\\" \\\\ <b>&\'",' in metrics, metrics
    for line in metrics.splitlines():
        assert re.fullmatch(r'# (HELP|TYPE) \w+ .+|\w+(\{(\w+="([^"\\]|\\.)*",?)+\})? [0-9.e+-]+', line), line
    # A listener gets all frames, with a talker's sound. A client that reads nothing is dropped.
    heard = f"{folder}/heard"  # each frame has a head of 12 bytes and 2048 samples
    listener = start_curl("api/channels/0/audio.frames", "-N", "-o", heard)
    await_that("a frame", lambda: os.path.exists(heard) and os.path.getsize(heard))
    stalled = send("GET /api/channels/0/audio.wav HTTP/1.1\r\nHost: localhost\r\n\r\n")
    await_that("two clients", lambda: channel(0)["clients"] == 2)
    talker = start_curl("api/channels/1/audio", "-T-", "-XPOST", "-H", MULAW)
    talker.stdin.write(b"\x00\x80" * 12000)
    await_that("a talker", lambda: channel(1)["state"] == "talking")
    assert curl("api/channels/1/audio", "-H", MULAW, "-d", "x")[0] == 409, "a second one talks"
    await_that("the talk", lambda: open(heard, "rb").read().count(b"\x00\x80") > 5000)
    await_that("the end of the stalled client", lambda: channel(0)["clients"] == 1)
    frames = channel(0)["frames"]
    await_that("all frames", lambda: os.path.getsize(heard) >= frames * 2060)
    assert listener.poll() is None and os.path.getsize(heard) <= channel(0)["frames"] * 2060
    talker.kill(), stalled.close()
    await_that("the talker's end", lambda: channel(1)["state"] == "ready")
    # A clip is heard to its end, also when it fills its last block.
    with open(f"{folder}/clip.ul", "wb") as clip:
        clip.write(b"\xff" * 14336 + b"\x01\x81" * 1024)
    assert curl("api/channels/1/audio", "-H", MULAW, "--data-binary", f"@{clip.name}")[0] == 200
    await_that("the clip's end", lambda: open(heard, "rb").read().count(b"\x01\x81") > 500)
    listener.kill()
    curl("api/channels/0/audio.wav", "-m3", "-o", f"{folder}/clip.wav")
    status, body = curl("api/channels/1/audio", "-H", WAV, "--data-binary", f"@{folder}/clip.wav")
    assert status == 200 and json.loads(body)["samples"] % 2048 == 0, body
    assert not send("GET / HTTP/1.1\r\nHos").recv(1), "half a request is answered"

def test_passwords():
    for options in [], put('{"name": "theirs"}'):
        for who in [], ["--digest", "-u", "amy:wrong horse"], ["--digest", "-u", "eve:correct horse"]:
            assert curl("api/channels/0", *who, *options)[0] == 401, (who, options)
    assert channel(0, *AMY)["name"] == NAME and channel(0, *AMY, *put('{"name": "hers"}'))["name"] == "hers"

def test_page():  # the meter moves, sound is played, a rename arrives, the browser does not complain
    driver = subprocess.Popen(["chromedriver", "--port=0"], stdout=subprocess.PIPE, text=True)
    at = next(found[1] for line in driver.stdout if (found := re.search(r"successfully on port (\d+)", line)))
    session = f"http://127.0.0.1:{at}"
    def call(path, body, method="POST"):
        request = urllib.request.Request(session + path, json.dumps(body).encode(), method=method)
        return json.load(urllib.request.urlopen(request, timeout=60))["value"]
    def run(script):
        return call("/execute/sync", {"script": script, "args": []})
    try:
        options = {"args": ["--headless=new", "--no-sandbox", "--autoplay-policy=no-user-gesture-required"]}
        session += "/session/" + call("/session", {"capabilities": {"alwaysMatch": {
            "goog:loggingPrefs": {"browser": "ALL"}, "goog:chromeOptions": options}}})["sessionId"]
        noise = start_curl("api/channels/1/audio", *AMY, "-T/dev/urandom", "-XPOST", "-H", MULAW)
        call("/url", {"url": f"http://amy:correct%20horse@127.0.0.1:{port}/"})
        await_that("the channels", lambda: run("return document.querySelector('#inputs .sound')"))
        run("""window.peak = 0;
            const start = AudioBufferSourceNode.prototype.start;
            AudioBufferSourceNode.prototype.start = function (when) {
                window.peak = Math.max(window.peak, ...this.buffer.getChannelData(0));
                return start.call(this, when); };
            document.querySelector('#inputs .sound').click();""")
        await_that("the meter", lambda: float(run(
            "return document.querySelector('[role=meter]').getAttribute('aria-valuenow')")) > -30)
        await_that("sound", lambda: run("return window.peak") > 0.05)
        run("document.querySelector('#inputs .rename').click();"
            f"document.querySelector('#inputs input').value = {json.dumps(NAME)};"
            "document.querySelector('#inputs [type=submit]').click();")
        await_that("the name", lambda: run("return document.querySelector('#inputs h3').textContent") == NAME)
        assert NAME in html.unescape(curl("description.xml", *AMY)[1])
        assert not (complaints := call("/se/log", {"type": "browser"})), complaints
        noise.kill()
        call("", {}, "DELETE")
    finally:
        driver.kill()

subprocess.run([host, "password", "--file", f"{folder}/passwords", "amy"], input=b"correct horse\n", check=True)
if sys.argv[-1] == "api":
    with_server(test_api)
with_server(test_passwords if sys.argv[-1] == "api" else test_page, "--passwords", f"{folder}/passwords")
shutil.rmtree(folder)
