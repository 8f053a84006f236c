#!/usr/bin/python3
"""The exported ranking page in a real browser (Debian's chromium, headless, through chromedriver).

Usage: ranking_page_test.py PAGES_FOLDER
PAGES_FOLDER is what make_ranking_pages wrote: web/ (14 rankings x 2000 rows, three baselines,
history/<index>.json) and web-empty/. The page is opened over http from a local server thread and
as a file. Checks the rows against rankings.json, the list that builds only the rows in sight, the
baseline chooser, the climbers, the search across rankings, the history chart, the hostile names,
the requests, the phone width and the dark scheme.
"""
import base64
import functools
import hashlib
import http.server
import json
import pathlib
import re
import struct
import sys
import threading
import urllib.parse
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

failures = []
DOM_LIMIT = 1500
HISTORY_NEEDS_SERVER = "\u5386\u53f2\u8d70\u52bf\u9700\u8981\u901a\u8fc7\u7f51\u7ad9\u670d\u52a1\u5668\u6253\u5f00"
NO_MATCH = "\u6ca1\u6709\u627e\u5230\u8fd9\u4e2a\u540d\u5b57"
NO_DATA = "\u6682\u65e0\u6570\u636e"
LOADING = "\u6b63\u5728\u52a0\u8f7d\u5168\u90e8\u6392\u884c\u2026"
HINT = "\u70b9\u51fb\u4eba\u7269\u67e5\u770b\u6392\u540d\u8d70\u52bf"  # 点击人物查看排名走势
VALUE = "\u6570\u503c"  # 数值
MOVE = "\u5347\u964d"  # 升降


def zh_value(v, digits=4):
    """A value as a Chinese reader reads it: 9999, 1.234万, 572万, 1.234亿 (first four digits, or
    `digits`, cut)."""
    if v < 10000:
        return str(v)
    unit, sign = (10 ** 8, "\u4ebf") if v >= 10 ** 8 else (10 ** 4, "\u4e07")
    whole = v // unit
    decimals = max(0, digits - len(str(whole)))
    fraction = str(v % unit).zfill(len(str(unit)) - 1)[:decimals].rstrip("0")
    return str(whole) + ("." + fraction if fraction else "") + sign


def zh_values(values):
    """A ranking's values as its rows show them: where neighbours look alike in four digits but
    differ, their run shows the digits that tell its values apart."""
    shown = [zh_value(v) for v in values]
    start = 0
    while start < len(values):
        end = start + 1
        while end < len(values) and shown[end] == shown[start]:
            end += 1
        need = 4
        for a, b in zip(values[start:end], values[start + 1:end]):
            if a != b:
                need = max(need, next(d for d, (x, y) in enumerate(zip(str(a), str(b))) if x != y) + 1)
        for k in range(start, end):
            shown[k] = zh_value(values[k], need)
        start = end
    return shown


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


class Server(http.server.SimpleHTTPRequestHandler):
    """The export folder over http; rankings-data.js can be withheld (404), cut short, or held back
    until released, to see the page before it."""
    withhold_data = False
    cut_data = False
    garble_data = False  # a whole script whose first ranking is not JSON
    release_data = threading.Event()

    def do_GET(self):
        if self.path.startswith("/rankings-data.js"):
            Server.release_data.wait(30)
            if Server.withhold_data:
                self.send_error(404)
                return
            if Server.cut_data or Server.garble_data:
                body = (pathlib.Path(self.directory) / "rankings-data.js").read_bytes()
                body = body.replace(b'{"caption":', b'{"caption"', 1) if Server.garble_data else body[:50000]
                self.send_response(200)
                self.send_header("Content-Type", "text/javascript")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
        super().do_GET()

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")  # as the README's server setting
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Server, directory=str(folder)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def rendered_rows(driver):
    """The rows the list has built: (ranking, row index, cell texts)."""
    return driver.execute_script(
        """
        var out = [];
        document.querySelectorAll('#rows tr.item').forEach(function (tr) {
          var cells = [];
          for (var c = 0; c < tr.cells.length; c++) {
            // The value without the tie-breaker's line under it (tie_lines reads that), with all
            // its digits, also those a phone leaves out.
            var who = tr.cells[c].querySelector('.who'), td = tr.cells[c], value = '';
            td.childNodes.forEach(function (n) { if (!(n.classList && n.classList.contains('tie'))) value += n.textContent; });
            cells.push(who ? who.textContent : td.classList.contains('value') ? value : td.textContent);
          }
          out.push([Number(tr.getAttribute('data-r')), Number(tr.getAttribute('data-i')), cells,
                    tr.querySelector('td.value').title]);
        });
        return out;""")


def pin_clock(driver, computed, minutes):
    """Every page the driver opens from now on reads its clock as `minutes` after `computed` (the
    time of the rankings), standing still: its header says the same 更新于 whenever it is opened."""
    now = "Date.parse('%s') + %d" % (computed, minutes * 60000)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
        "source": "(function () { var now = %s; Date.now = function () { return now; }; })();" % now})


def dom_size(driver):
    return driver.execute_script("return document.getElementsByTagName('*').length")


def wait_ready(driver):
    WebDriverWait(driver, 20).until(
        lambda d: d.execute_script("return document.documentElement.getAttribute('data-ready') === 'true'"))
    # The rows around the window are built anew in a task after the first frame with the data:
    # an element found before then is replaced.
    driver.execute_async_script(
        "var done = arguments[0];"
        "requestAnimationFrame(function () { setTimeout(function () { requestAnimationFrame(function () { done(); }); }, 0); });")


def settle(driver):
    # Two frames: the list rebuilds on the frame after a scroll.
    driver.execute_async_script(
        "var done = arguments[0]; requestAnimationFrame(function () { requestAnimationFrame(function () { done(); }); });")


def still(driver):
    """Waits until the page has stopped scrolling (a key may scroll it smoothly), then settles."""
    last = None
    for _ in range(50):
        settle(driver)
        y = driver.execute_script("return scrollY")
        if y == last:
            break
        last = y
    settle(driver)


class Expected:
    def __init__(self, web):
        self.data = json.loads((web / "rankings.json").read_text(encoding="utf-8"))
        self.moves = json.loads((web / "expected-moves.json").read_text(encoding="utf-8"))
        self.rankings = self.data["rankings"]
        self.values = [zh_values([e["value"] for e in r["entries"]]) for r in self.rankings]

    def row(self, r, i, baseline):
        e = self.rankings[r]["entries"][i]
        return [str(e["rank"]), e["name"], e["profession"], e["gender"], self.values[r][i], self.moves[r][i][baseline]]

    def check_rows(self, rows, baseline, what):
        check(len(rows) > 0, "%s: rows are shown" % what)
        inexact = [(r, i) for r, i, _, title in rows if title != "{:,}".format(self.rankings[r]["entries"][i]["value"])]
        check(not inexact, "%s: the exact value on the row at %r" % (what, inexact[:5]))
        rows = [row[:3] for row in rows]
        wrong = [(r, i) for r, i, cells in rows if cells != self.row(r, i, baseline)]
        check(not wrong, "%s: rows differ from the JSON at %r" % (what, wrong[:5]))


def check_hostile_names(driver, rows, where):
    names = [row[2][1] for row in rows]
    for hostile in ("</script><b>x", "<img src=x>", "\"&'<i>q", "\u5f20\ufffd"):
        check(hostile in names, "hostile name %r shown as text %s" % (hostile, where))
    check(driver.execute_script("return document.querySelectorAll('main b, main img, main i, h1 b').length") == 0,
          "no element made of a name %s" % where)


def check_desktop(driver, base, expected):
    driver.get(base + "index.html")
    wait_ready(driver)
    title = "<b>\u9f99\u57ce</b> \u4e00\u533a"
    check(driver.title == title, "title %r" % driver.title)
    check(driver.find_element(By.TAG_NAME, "h1").text == title, "heading shows the title as text")

    tabs = driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")
    check([t.text for t in tabs] == [r["caption"] for r in expected.rankings], "tab captions %r" % [t.text for t in tabs])
    check(dom_size(driver) < DOM_LIMIT, "DOM after load: %d elements" % dom_size(driver))

    # The first rows, then the last ones after scrolling to the end: the list builds what is seen.
    rows = rendered_rows(driver)
    expected.check_rows(rows, 1, "ranking 0 at the top")
    check(rows[0][1] == 0, "the list starts at the first row")
    check_hostile_names(driver, rows, "in the page's own rows")
    driver.execute_script("window.scrollTo(0, document.documentElement.scrollHeight)")
    settle(driver)
    rows = rendered_rows(driver)
    expected.check_rows(rows, 1, "ranking 0 at the end")
    check(rows and rows[-1][1] == len(expected.rankings[0]["entries"]) - 1, "the last row is built at the end")
    check(dom_size(driver) < DOM_LIMIT, "DOM at the end of the list: %d elements" % dom_size(driver))

    # Another ranking: its headers and rows.
    tabs[13].click()
    settle(driver)
    headers = [th.text for th in driver.find_elements(By.CSS_SELECTOR, "#board thead th")]
    check(headers[:5] == expected.rankings[13]["columns"], "headers of ranking 13: %r" % headers)
    rows = rendered_rows(driver)
    expected.check_rows(rows, 1, "ranking 13")
    check_hostile_names(driver, rows, "in the rows the script builds")
    check({row[0] for row in rows} == {13} and rows[0][1] == 0, "ranking 13 from its first row")

    # The baseline chooser: movement and the sentence follow it.
    chooser = Select(driver.find_element(By.ID, "baseline"))
    check([o.text for o in chooser.options] == ["\u4e0a\u6b21", "1\u5929", "7\u5929"], "the three baselines offered")
    check(chooser.first_selected_option.text == "1\u5929", "one day is the default")
    basis = driver.find_element(By.ID, "basis")
    check("1\u5929\u524d (2026-12-15 14:00)" in basis.text, "the sentence names one day: %r" % basis.text)
    for value, words in ((0, "\u4e0a\u6b21\u8ba1\u7b97 (2026-12-16 13:00)"), (2, "7\u5929\u524d (2026-12-09 14:00)")):
        chooser.select_by_value(str(value))
        settle(driver)
        expected.check_rows(rendered_rows(driver), value, "ranking 13 against baseline %d" % value)
        check(words in basis.text, "the sentence names baseline %d: %r" % (value, basis.text))

    # The climbers of ranking 13 against seven days: the largest rises first.
    climbers = driver.find_element(By.ID, "climbers")
    climbers.click()
    settle(driver)
    rows = rendered_rows(driver)
    expected.check_rows(rows, 2, "climbers")
    ups = sorted((-int(m[2][1:]), i) for i, m in enumerate(expected.moves[13]) if m[2].startswith("\u25b2"))
    check([row[1] for row in rows] == [i for _, i in ups][:len(rows)], "climbers sorted by places gained")
    check(climbers.get_attribute("aria-pressed") == "true", "the climbers toggle is pressed")
    climbers.click()
    chooser.select_by_value("1")
    settle(driver)

    # The search finds a name in every ranking at once, grouped by ranking.
    counts = {}
    for r in expected.rankings:
        for e in r["entries"]:
            counts.setdefault(e["name"], set()).add(r["index"])
    wanted = next(n for n, where in sorted(counts.items()) if len(where) >= 2 and n.startswith("\u738b_"))
    search = driver.find_element(By.ID, "search")
    search.send_keys(wanted)
    settle(driver)
    hits = [(r["index"], i) for r in expected.rankings for i, e in enumerate(r["entries"]) if wanted in e["name"]]
    rows = rendered_rows(driver)
    expected.check_rows(rows, 1, "search %r" % wanted)
    check([(row[0], row[1]) for row in rows] == hits, "search %r: %r, expected %r" % (wanted, rows[:3], hits))
    groups = [th.text for th in driver.find_elements(By.CSS_SELECTOR, "#rows tr.group th")]
    expected_groups = ["%s \u00b7 %d" % (expected.rankings[r]["caption"], sum(1 for h in hits if h[0] == r))
                       for r in sorted({h[0] for h in hits})]
    check(groups[::3] == expected_groups, "search groups %r, expected %r" % (groups, expected_groups))
    # Each group heads its own value; the lines above say what is shown.
    group_values = [th.text for th in driver.find_elements(By.CSS_SELECTOR, "#rows tr.group th.value")]
    check(group_values == [expected.rankings[r]["columns"][4] for r in sorted({h[0] for h in hits})],
          "each search group names its value: %r" % group_values)
    head_value = driver.find_element(By.CSS_SELECTOR, "#board thead th.value").text
    check(head_value == VALUE, "the search's value header is %r, not one ranking's" % head_value)
    status = driver.find_element(By.ID, "status").text
    wanted_status = "\u641c\u7d22\u201c%s\u201d\uff1a\u627e\u5230 %d \u4e2a\u4eba\u7269\uff0c\u5728 %d \u4e2a\u6392\u884c\u4e2d" % (
        wanted, len(hits), len(expected_groups))
    check(status == wanted_status, "the count line of a search: %r, expected %r" % (status, wanted_status))
    search.clear()
    search.send_keys("no such name at all")
    settle(driver)
    check(driver.find_element(By.ID, "empty").text == NO_MATCH and not rendered_rows(driver), "a search without match")
    search.clear()
    driver.execute_script("arguments[0].dispatchEvent(new Event('input'))", search)
    settle(driver)
    expected.check_rows(rendered_rows(driver), 1, "after the search is cleared")

    # A row's history over http: the second row of a shared name gets the second history.
    tabs[0].click()
    settle(driver)
    entries = expected.rankings[0]["entries"]
    shared = next(i for i in range(1, len(entries)) if any(entries[j]["name"] == entries[i]["name"] for j in range(i)))
    row = driver.find_element(By.CSS_SELECTOR, "#rows tr.item[data-i='%d'] .who" % shared)
    row.send_keys("\n")  # by keyboard
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#chart svg polyline"))
    label = driver.find_element(By.CSS_SELECTOR, "#chart svg").get_attribute("aria-label")
    check(("\u73b0\u5728\u7b2c %s \u540d" % entries[shared]["rank"]) in label,
          "the chart of row %d ends at its rank %s: %r" % (shared, entries[shared]["rank"], label))
    check(driver.find_element(By.ID, "history-title").text.startswith(entries[shared]["name"]), "the chart's title")
    driver.find_element(By.ID, "history-close").click()
    check(not driver.execute_script("return document.getElementById('history').open"), "the close button closes it")


def check_first_rows(driver, base):
    """The page's own first rows and column widths are what the script builds from the same data
    (the script takes them as they are when the page and its data come from one export), and
    nothing drawn before the data moves once it is in."""
    Server.release_data.clear()  # the first rows drawn before the data comes
    try:
        driver.get(base + "index.html?first-rows")
        settle(driver)
    finally:
        Server.release_data.set()
    wait_ready(driver)
    still(driver)
    shifts = driver.execute_async_script(
        """var done = arguments[0];
        new PerformanceObserver(function (list) {
          done(list.getEntries().map(function (e) { return e.value; }));
        }).observe({ type: 'layout-shift', buffered: true });
        setTimeout(function () { done([]); }, 500);""")
    check(sum(shifts) == 0, "nothing moves on loading: layout shifts %r" % shifts)
    served = driver.execute_async_script(
        """var done = arguments[0];
        fetch('index.html').then(function (r) { return r.text(); }).then(function (text) {
          var page = new DOMParser().parseFromString(text, 'text/html');
          done([page.getElementById('board').getAttribute('style'),
                [].map.call(page.querySelectorAll('#rows tr.item'), function (tr) { return tr.outerHTML; })]);
        });""")
    tabs = driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")
    tabs[1].click()
    tabs[0].click()
    settle(driver)
    built = driver.execute_script(
        "return [document.getElementById('board').getAttribute('style'),"
        " [].map.call(document.querySelectorAll('#rows tr.item'), function (tr) { return tr.outerHTML; })]")
    check(served[0] == built[0], "the page's column widths are the script's: %r / %r" % (served[0], built[0]))
    check(len(served[1]) == 16 and built[1][:16] == served[1],
          "the page's first rows are the script's: %r" % (next((p for p in zip(served[1], built[1]) if p[0] != p[1]), None),))


def check_phone(driver, base, expected):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
    driver.get(base + "index.html")
    wait_ready(driver)
    check(driver.execute_script("return document.documentElement.scrollWidth") <= 360, "no sideways scroll at 360 px")
    cells = driver.execute_script(
        """
        var tr = document.querySelector('#rows tr.item');
        return ['rank', 'name', 'value', 'move'].map(function (c) {
          var r = tr.querySelector('td.' + c).getBoundingClientRect();
          return [r.left, r.right, r.width];
        });""")
    check(all(left >= 0 and right <= 360 and width > 20 for left, right, width in cells),
          "rank, name, value and movement on screen: %r" % cells)
    tops = {round(t.rect["y"]) for t in driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")}
    check(len(tops) == 1, "the tabs in one row: %r" % tops)
    check(driver.execute_script("var n = document.getElementById('tabs'); return n.scrollWidth > n.clientWidth"),
          "the row of tabs scrolls sideways")

    driver.execute_script("window.scrollTo(0, 4000)")
    settle(driver)
    head = driver.execute_script("return document.querySelector('#board thead th').getBoundingClientRect().top")
    check(abs(head) <= 1, "the column header stays at the top after scrolling (%r)" % head)
    rows = rendered_rows(driver)
    expected.check_rows(rows, 1, "ranking 0 after scrolling on a phone")
    under = driver.execute_script(
        "var e = document.elementFromPoint(180, 80); var tr = e && e.closest('tr.item'); return tr && Number(tr.getAttribute('data-i'))")
    check(under is not None and under > 50, "rows under the header after scrolling (row %r)" % under)
    check(dom_size(driver) < DOM_LIMIT, "DOM on a phone after scrolling: %d" % dom_size(driver))

    light = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    dark = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
    check(light != dark, "dark scheme changes the colours (%s / %s)" % (light, dark))
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def check_loading(driver, base):
    Server.release_data.clear()
    try:
        driver.get(base + "index.html?loading")
        state = driver.execute_script(
            "var s = document.getElementById('status');"
            "return [s.hidden, s.textContent, document.querySelectorAll('#rows tr.item').length,"
            " document.documentElement.getAttribute('data-ready')]")
        check(state[0] is False and state[1] == LOADING and state[2] == 16 and state[3] is None,
              "before the data: a loading note and the first rows (%r)" % state)
        Server.release_data.set()
        wait_ready(driver)
        status = driver.find_element(By.ID, "status").text
        check(status != LOADING and "2000" in status, "the loading note gives way to the count: %r" % status)
    finally:
        Server.release_data.set()


def check_tabs_in_reach(driver, base):
    """From 1024 px up every tab is on the screen and takes a click; below, a wheel over the strip
    scrolls the strip. The tab list takes Home, End and the arrows."""
    for width in (1024, 1366, 1920):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": 800, "deviceScaleFactor": 1, "mobile": False})
        driver.get(base + "index.html")
        wait_ready(driver)
        hidden = driver.execute_script(
            """
            return [].filter.call(document.querySelectorAll('#tabs [role=tab]'), function (t) {
              var r = t.getBoundingClientRect();
              var hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
              return r.left < 0 || r.right > innerWidth || hit !== t;
            }).map(function (t) { return t.textContent; });""")
        check(hidden == [], "at %d px every tab is in reach: out of reach %r" % (width, hidden))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 800, "height": 800, "deviceScaleFactor": 1, "mobile": False})
    driver.get(base + "index.html")
    wait_ready(driver)
    strip = driver.find_element(By.ID, "tabs")
    ActionChains(driver).scroll_from_origin(ScrollOrigin.from_element(strip), 0, 300).perform()
    settle(driver)
    moved = driver.execute_script("return [document.getElementById('tabs').scrollLeft, scrollY]")
    check(moved[0] > 0 and moved[1] == 0, "a wheel over the strip scrolls the strip, not the page: %r" % moved)

    tabs = driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")
    tabs[0].click()
    for key, wanted in ((Keys.END, 13), (Keys.HOME, 0), (Keys.ARROW_LEFT, 13), (Keys.ARROW_RIGHT, 0),
                        (Keys.ARROW_RIGHT, 1)):
        driver.switch_to.active_element.send_keys(key)
        state = driver.execute_script(
            "var a = document.activeElement; return [a.getAttribute('data-index'), a.getAttribute('aria-selected'),"
            " document.querySelector('#rows tr.item').getAttribute('data-r')]")
        check(state == [str(wanted), "true", str(wanted)], "key %r in the tab list: %r" % (key, state))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def check_whole_figures(driver, base, expected):
    """Every rank, value and movement whole at every width; the names get the rest of the room and
    nothing scrolls sideways down to 240 px."""
    # The climbers against seven days hold the largest moves, ranking 2 the values in 亿.
    biggest = max((int(m[2][1:]), r) for r, moves in enumerate(expected.moves) for m in moves if m[2].startswith("\u25b2"))
    check(biggest[0] >= 1000, "the fixture has a climb of 1,000 places or more (%r)" % (biggest,))
    for width in (1366, 360, 320, 280, 240):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": 740, "deviceScaleFactor": 2, "mobile": width < 1000})
        driver.get(base + "index.html")
        wait_ready(driver)
        for r in (biggest[1], 2):
            driver.execute_script("document.querySelectorAll('#tabs [role=tab]')[%d].click()" % r)
            Select(driver.find_element(By.ID, "baseline")).select_by_value("2")
            if r == biggest[1]:
                driver.find_element(By.ID, "climbers").click()
            settle(driver)
            cut = driver.execute_script(
                """
                var out = [];
                document.querySelectorAll('#rows tr.item').forEach(function (tr) {
                  ['rank', 'value', 'move'].forEach(function (c) {
                    var td = tr.querySelector('td.' + c);
                    if (td.scrollWidth > td.clientWidth) out.push(td.textContent);
                  });
                });
                document.querySelectorAll('#board thead th').forEach(function (th) {
                  if (th.clientWidth > 0 && th.scrollWidth > th.clientWidth) out.push(th.textContent);
                });
                return out;""")
            check(cut == [], "at %d px, ranking %d: figures cut %r" % (width, r, cut[:5]))
            if r == biggest[1]:
                driver.find_element(By.ID, "climbers").click()
        sizes = driver.execute_script(
            "var tr = document.querySelector('#rows tr.item');"
            "return [document.documentElement.scrollWidth, tr.querySelector('td.name').clientWidth,"
            " tr.querySelector('td.value').clientWidth]")
        check(sizes[0] <= width, "at %d px nothing scrolls sideways (%r)" % (width, sizes))
        if width <= 360:
            check(sizes[1] > sizes[2] and sizes[1] >= 64, "at %d px the name has the room first: %r" % (width, sizes))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def check_status_lines(driver, base):
    """The hint to tap a row only where a tap opens a chart."""
    driver.get(base + "index.html")
    wait_ready(driver)
    status = driver.find_element(By.ID, "status")
    check(HINT in status.text, "the full ranking over http has the hint: %r" % status.text)
    driver.find_element(By.ID, "climbers").click()
    check(HINT not in status.text, "the climbers view has no hint: %r" % status.text)
    driver.find_element(By.ID, "search").send_keys("\u738b")
    settle(driver)
    check(HINT not in status.text, "a search has no hint: %r" % status.text)
    check(driver.find_element(By.ID, "climbers").get_attribute("aria-pressed") == "false",
          "the climbers toggle is not lit while a search is shown")


def check_keyboard_scroll(driver, base):
    """With the keyboard alone: End takes the page to the end of the list and the focus stays on a
    row in sight; Tab and Shift+Tab go on from there, a row at a time."""
    driver.get(base + "index.html")
    wait_ready(driver)
    driver.find_element(By.CSS_SELECTOR, "#rows tr.item .who").send_keys(Keys.END)
    still(driver)
    last = None
    for key in (None, Keys.TAB, Keys.TAB, Keys.SHIFT + Keys.TAB):
        if key:
            driver.switch_to.active_element.send_keys(key)
            still(driver)
        state = driver.execute_script(
            """
            var a = document.activeElement, tr = a.closest && a.closest('tr.item');
            var r = a.getBoundingClientRect();
            return [a.className, tr ? Number(tr.getAttribute('data-i')) : null, r.top >= 0 && r.bottom <= innerHeight,
                    scrollY > 1000];""")
        check(state[0] == "who" and state[2] and state[3], "after %r the focus is on a row in sight at the end: %r" % (key, state))
        if key == Keys.TAB and last is not None and state[1] is not None:
            check(state[1] == last + 1, "Tab goes to the next row (%r after %r)" % (state[1], last))
        last = state[1]


def chart_summary(times, ranks):
    """现在第 n 名 · 最好第 m 名 (the last day it held it), as the chart should say it."""
    listed = [(rank, -k) for k, rank in enumerate(ranks) if rank > 0]
    best, k = min(listed)
    now = ranks[-1]
    return ("\u73b0\u5728\u7b2c %d \u540d" % now if now else "\u73b0\u5728\u672a\u4e0a\u699c") + \
        " \u00b7 \u6700\u597d\u7b2c %d \u540d (%s)" % (best, times[-k][:10])


def day_text(time, rank):
    return time + " \u00b7 " + ("\u7b2c %d \u540d" % rank if rank else "\u672a\u4e0a\u699c")


def text_of(driver, selector):
    """The text of the element, or None where there is none."""
    found = driver.find_elements(By.CSS_SELECTOR, selector)
    return found[0].text if found else None


def check_chart(driver, base, web, expected):
    """The chart of a character who joined late and was off the list for some days since: it starts
    on the first listed day, says the rank now and the best with its day, reads out each day on the
    arrow keys and under the pointer, and the back button closes it without leaving the page."""
    history = json.loads((web / "history" / "0.json").read_text(encoding="utf-8"))
    entries = expected.rankings[0]["entries"]
    names = [e["name"] for e in entries]
    # The file holds the days before today's; the page adds today's from its data.
    times = history["times"] + [expected.data["computedAtLocal"][:16]]

    def series_of(i):
        return history["rows"][names[i]][0] + [entries[i]["rank"]] if names[i] in history["rows"] else None

    def late_with_gap(i):
        series = series_of(i)
        start = next((k for k, v in enumerate(series or []) if v), None)
        return series and names.count(names[i]) == 1 and start and 0 in series[start:]
    i = next(i for i in range(len(entries)) if late_with_gap(i))
    series = series_of(i)
    start = next(k for k, v in enumerate(series) if v)
    gap = next(k for k in range(start, len(series)) if not series[k])
    driver.get(base + "index.html")
    wait_ready(driver)
    driver.execute_script("window.sameDocument = true")
    search = driver.find_element(By.ID, "search")
    search.send_keys(names[i])
    settle(driver)
    driver.find_element(By.CSS_SELECTOR, "#rows tr.item[data-r='0'][data-i='%d'] .who" % i).click()
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#chart svg"))
    summary = text_of(driver, "#chart .summary")
    check(summary == chart_summary(times, series), "chart summary %r, expected %r" % (summary, chart_summary(times, series)))
    labels = [t.text for t in driver.find_elements(By.CSS_SELECTOR, "#chart svg text")]
    check(times[start][5:10] in labels and times[0][5:10] not in labels,
          "the chart starts on the first listed day %s: %r" % (times[start][5:10], labels))
    value = text_of(driver, "#history-value")
    check("{:,}".format(entries[i]["value"]) in (value or ""), "the exact value beside the chart: %r" % value)

    class Readout:
        @property
        def text(self):
            return text_of(driver, "#chart .readout")
    readout = Readout()
    check(readout.text == day_text(times[-1], series[-1]), "the readout starts on today: %r" % readout.text)
    chart = driver.find_element(By.CSS_SELECTOR, "#chart svg")
    chart.send_keys = lambda key: ActionChains(driver).send_keys(key).perform()
    driver.execute_script("arguments[0].focus()", chart)
    chart.send_keys(Keys.ARROW_LEFT)
    check(readout.text == day_text(times[-2], series[-2]), "ArrowLeft reads the day before: %r" % readout.text)
    chart.send_keys(Keys.HOME)
    check(readout.text == day_text(times[start], series[start]), "Home reads the first listed day: %r" % readout.text)
    for _ in range(gap - start):
        chart.send_keys(Keys.ARROW_RIGHT)
    check(readout.text == day_text(times[gap], 0), "a day off the list reads %r" % readout.text)
    ActionChains(driver).move_to_element_with_offset(chart, chart.size["width"] // 2 - 3, 0).perform()
    settle(driver)
    check(readout.text == day_text(times[-1], series[-1]), "the pointer at the right end reads today: %r" % readout.text)
    driver.back()
    settle(driver)
    state = driver.execute_script("return [document.getElementById('history').open, window.sameDocument === true]")
    check(state == [False, True], "the back button closes the chart and stays on the page: %r" % state)
    driver.find_element(By.CSS_SELECTOR, "#rows tr.item .who").click()
    WebDriverWait(driver, 10).until(lambda d: d.execute_script("return document.getElementById('history').open"))
    driver.find_element(By.ID, "history-close").click()
    settle(driver)
    state = driver.execute_script("return [document.getElementById('history').open, history.state, window.sameDocument === true]")
    check(state == [False, None, True], "the close button closes it and takes its entry back: %r" % state)


def check_chart_value_line(driver, base, web, expected):
    """The chart's line under its title gives the row's rank and exact value, and the tie-breaker
    where the list shows it under the value (进度 for the level rankings, Lv for the others)."""
    ties = json.loads((web / "expected-ties.json").read_text(encoding="utf-8"))
    for r in (0, 7):
        entries = expected.rankings[r]["entries"]
        tied = next(i for i in range(16) if ties[r][i])
        untied = next(i for i in range(16) if not ties[r][i])
        for i in (tied, untied):
            driver.get(base + "index.html#r=%d" % r)
            wait_ready(driver)
            driver.find_element(By.CSS_SELECTOR, "#rows tr.item[data-r='%d'][data-i='%d'] .who" % (r, i)).click()
            WebDriverWait(driver, 10).until(lambda d: d.execute_script("return document.getElementById('history').open"))
            line = text_of(driver, "#history-value")
            want = "\u7b2c %d \u540d \u00b7 %s %s" % (entries[i]["rank"], expected.rankings[r]["valueHeader"],
                                                         "{:,}".format(entries[i]["value"]))
            want += " \u00b7 " + ties[r][i] if ties[r][i] else ""
            check(line == want, "ranking %d row %d: the chart's value line %r, expected %r" % (r, i, line, want))
            driver.find_element(By.ID, "history-close").click()
            settle(driver)


def check_chart_from_older_file(driver, base, web, expected):
    """The history files hold the days before today's, written once a day; today's point is the
    row's rank in the page's data. With a file a day old (an export that stopped before it, or a
    server's cache), the chart still ends on the rank now at the data's time; a file that holds a
    point of today's day already gives way to the data's."""
    now = expected.data["computedAtLocal"][:16]
    for r, older in ((4, "a day old"), (5, "with today's day")):
        path = web / "history" / ("%d.json" % r)
        original = path.read_bytes()
        history = json.loads(original)
        entries = expected.rankings[r]["entries"]
        names = [e["name"] for e in entries]
        i = next(i for i in range(3, 10) if names.count(names[i]) == 1 and names[i] in history["rows"])
        ranks = history["rows"][names[i]][0]
        if older == "a day old":
            history["times"], ranks = history["times"][:-1], ranks[:-1]
        else:
            history["times"], ranks = history["times"] + [now[:11] + "09:00"], ranks + [entries[i]["rank"] + 7]
        history["rows"] = {names[i]: [ranks]}
        try:
            path.write_text(json.dumps(history, ensure_ascii=False), encoding="utf-8")
            driver.get(base + "index.html#r=%d" % r)
            wait_ready(driver)
            driver.find_element(By.CSS_SELECTOR, "#rows tr.item[data-r='%d'][data-i='%d'] .who" % (r, i)).click()
            WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#chart svg"))
            days = [t for t in history["times"] if t[:10] < now[:10]] + [now]
            series = ranks[:len(days) - 1] + [entries[i]["rank"]]
            readout = text_of(driver, "#chart .readout")
            check(readout == day_text(now, entries[i]["rank"]), "%s: the chart ends on the rank now: %r" % (older, readout))
            summary = text_of(driver, "#chart .summary")
            check(summary == chart_summary(days, series), "%s: chart summary %r, expected %r" % (older, summary, chart_summary(days, series)))
            chart = driver.find_element(By.CSS_SELECTOR, "#chart svg")
            driver.execute_script("arguments[0].focus()", chart)
            ActionChains(driver).send_keys(Keys.ARROW_LEFT).perform()
            readout = text_of(driver, "#chart .readout")
            check(readout == day_text(days[-2], series[-2]), "%s: the day before reads %r" % (older, readout))
            driver.find_element(By.ID, "history-close").click()
            settle(driver)
        finally:
            path.write_bytes(original)


def view_of(driver):
    return driver.execute_script(
        """
        var tab = document.querySelector('#tabs [aria-selected=true]'), chooser = document.getElementById('baseline');
        var rows = [].map.call(document.querySelectorAll('#rows tr.item'), function (tr) {
          return [Number(tr.getAttribute('data-r')), Number(tr.getAttribute('data-i'))]; });
        return {tab: Number(tab.getAttribute('data-index')), baseline: chooser.value,
                climbers: document.getElementById('climbers').getAttribute('aria-pressed'),
                query: document.getElementById('search').value, rows: rows.slice(0, 3)};""")


def marked_row(driver):
    """The highlighted row: its ranking, index, whether it and its neighbours are on the screen."""
    return driver.execute_script(
        """
        var tr = document.querySelector('#rows tr.item.marked');
        if (!tr) return null;
        var seen = function (e) { var r = e && e.getBoundingClientRect(); return !!r && r.top >= 40 && r.bottom <= innerHeight; };
        return [Number(tr.getAttribute('data-r')), Number(tr.getAttribute('data-i')),
                seen(tr.previousElementSibling) && seen(tr) && seen(tr.nextElementSibling)];""")


def check_shared_views(driver, base, expected):
    """The address carries the view: a shared address opens it in a fresh browser, a change of view
    rewrites it, a reload keeps it; 分享 shares or copies it; a character's row in its ranking, a
    rank number and the way back to the top."""
    entries = expected.rankings[0]["entries"]
    name = entries[600]["name"]
    fresh = new_driver()
    try:
        for address, wanted in (
                ("#r=13&b=2&c=1", {"tab": 13, "baseline": "2", "climbers": "true", "query": ""}),
                ("#r=4&q=%E7%8E%8B", {"tab": 4, "baseline": "1", "climbers": "false", "query": "\u738b"})):
            fresh.get(base + "index.html" + address)
            wait_ready(fresh)
            settle(fresh)
            view = view_of(fresh)
            check({k: view[k] for k in wanted} == wanted, "the shared address %s opens %r" % (address, view))
        fresh.get(base + "index.html#r=0&n=" + urllib.parse.quote(name))
        wait_ready(fresh)
        settle(fresh)
        check(marked_row(fresh) == [0, 600, True], "a shared character's row with its neighbours: %r" % marked_row(fresh))
    finally:
        fresh.quit()

    driver.get(base + "index.html")
    wait_ready(driver)
    driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")[5].click()
    Select(driver.find_element(By.ID, "baseline")).select_by_value("0")
    try:
        WebDriverWait(driver, 5).until(lambda d: d.execute_script("return location.hash") == "#r=5&b=0")
    except TimeoutException:
        pass
    check(driver.execute_script("return location.hash") == "#r=5&b=0", "the address follows the view: %r"
          % driver.execute_script("return location.hash"))
    driver.refresh()
    wait_ready(driver)
    view = view_of(driver)
    check(view["tab"] == 5 and view["baseline"] == "0" and view["rows"][0][0] == 5, "a reload keeps the view: %r" % view)

    # 分享: the share sheet where there is one, else the address copied.
    driver.execute_script("window.shared = null; navigator.share = function (d) { window.shared = d; return Promise.resolve(); }")
    driver.find_element(By.ID, "share").click()
    shared = driver.execute_script("return window.shared")
    check(shared and shared["url"] == driver.current_url, "分享 hands the address to the share sheet: %r" % shared)
    driver.execute_cdp_cmd("Browser.grantPermissions", {"origin": base.rstrip("/"),
                           "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    driver.execute_script("Object.defineProperty(navigator, 'share', {value: undefined})")
    driver.find_element(By.ID, "share").click()
    WebDriverWait(driver, 5).until(lambda d: d.find_element(By.ID, "share-note").text)
    note = driver.find_element(By.ID, "share-note").text
    clip = driver.execute_async_script("var done = arguments[0]; navigator.clipboard.readText().then(done, function (e) { done(String(e)); })")
    check(note == "\u5df2\u590d\u5236\u94fe\u63a5" and clip == driver.current_url,
          "without a share sheet the address is copied: %r, clipboard %r" % (note, clip))

    # From a search result to the row in its full ranking.
    search = driver.find_element(By.ID, "search")
    search.send_keys(name)
    settle(driver)
    driver.find_element(By.CSS_SELECTOR, "#rows tr.item[data-r='0'][data-i='600'] .who").click()
    WebDriverWait(driver, 10).until(lambda d: d.execute_script("return document.getElementById('history').open"))
    driver.find_element(By.ID, "history-show").click()
    WebDriverWait(driver, 5).until(lambda d: marked_row(d) is not None)
    settle(driver)
    check(marked_row(driver) == [0, 600, True] and search.get_attribute("value") == "",
          "from a search result to its row in the ranking: %r" % marked_row(driver))
    check(driver.execute_script("return document.activeElement.closest('tr.item.marked') !== null"),
          "the keyboard's focus is on that row")

    # A rank number, then back to the top.
    jump = driver.find_element(By.ID, "jump")
    jump.send_keys("1500" + Keys.ENTER)
    settle(driver)
    mark = marked_row(driver)
    ranks = [e["rank"] for e in entries]
    first = next(i for i, rank in enumerate(ranks) if rank >= 1500)
    check(mark == [0, first, True], "跳到名次 1500: row %r, expected %d" % (mark, first))
    still(driver)
    driver.find_element(By.ID, "to-top").click()
    still(driver)
    check(driver.execute_script("return scrollY") == 0, "回到顶部 goes back to the top")


def check_updated_ago(driver, base):
    """The header says how long ago the rankings were computed, by the reader's clock, and on the
    line under it when the schedule computes next (15:00 in the fixture) until that time has come;
    nothing moves meanwhile, at a phone's width and a desktop's."""
    NEXT = "\u4e0b\u6b21\u66f4\u65b0 15:00"
    shifts = ("window.shifts = 0; new PerformanceObserver(function (list) { list.getEntries().forEach("
              "function (e) { window.shifts += e.value; }); }).observe({type: 'layout-shift', buffered: true});")
    for width in (360, 1366):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": 740, "deviceScaleFactor": 1, "mobile": width < 1000})
        for now, words, next_shown in (("2026-12-16T06:05:30Z", "5 \u5206\u949f\u524d", True),
                                       ("2026-12-16T06:59:59Z", "59 \u5206\u949f\u524d", True),
                                       ("2026-12-16T07:00:00Z", "1 \u5c0f\u65f6\u524d", False),
                                       ("2026-12-16T09:00:00Z", "3 \u5c0f\u65f6\u524d", False)):
            script = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
                "source": "Date.now = function () { return Date.parse('%s'); }; %s" % (now, shifts)})
            try:
                driver.get(base + "index.html")
                wait_ready(driver)
                tabs_before = driver.execute_script("return document.getElementById('tabs').getBoundingClientRect().top")
                settle(driver)
                where = "at %d px, %s" % (width, now)
                ago = text_of(driver, "#ago")
                check(ago == "\u00b7 \u66f4\u65b0\u4e8e " + words, "%s the header says %r" % (where, ago))
                state = driver.execute_script(
                    "var n = document.getElementById('next'), s = n && getComputedStyle(n);"
                    "return n && [n.textContent, s.visibility, n.getBoundingClientRect().height,"
                    " n.scrollWidth <= n.clientWidth, document.querySelectorAll('.time').length]")
                check(state is not None and state[0] == NEXT and state[2] > 10 and state[3] and state[4] == 2,
                      "%s: the next computation's line %r" % (where, state))
                check(state is not None and (state[1] == "visible") == next_shown,
                      "%s: the next computation %s" % (where, "shown" if next_shown else "no longer said once due"))
                moved = driver.execute_script("return [window.shifts, document.getElementById('tabs').getBoundingClientRect().top]")
                check(moved == [0, tabs_before], "%s: nothing moves once the data is in: %r, tabs at %r" % (where, moved, tabs_before))
            finally:
                driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script["identifier"]})
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def check_update_in_place(driver, base, web):
    """A page left open takes newer data when it comes back into view, in place: the ranking, the
    search, the scroll position stay; the header gives the new time; an unchanged file is asked
    for again conditionally and changes nothing."""
    original = (web / "rankings-data.js").read_bytes()
    driver.get(base + "index.html")
    wait_ready(driver)
    driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")[5].click()
    driver.execute_script("window.scrollTo(0, 3000)")
    still(driver)
    before = driver.execute_script("return [scrollY, document.querySelector('#rows tr.item').getAttribute('data-r')]")
    driver.execute_script("window.samePage = true; document.dispatchEvent(new Event('visibilitychange'))")
    time_text = lambda: driver.execute_script("return document.querySelector('.time time').textContent")
    try:
        WebDriverWait(driver, 3).until(lambda d: time_text() != "2026-12-16 14:00:00")
    except TimeoutException:
        pass
    check(time_text() == "2026-12-16 14:00:00", "an unchanged data file changes nothing: %r" % time_text())
    newer = original.replace(b'"computed":["2026-12-16T14:00:00+08:00","2026-12-16 14:00:00"]',
                             b'"computed":["2026-12-16T15:00:00+08:00","2026-12-16 15:00:00"]', 1)
    check(newer != original, "the fixture's data names its computation time")
    try:
        (web / "rankings-data.js").write_bytes(newer)
        driver.execute_script("document.dispatchEvent(new Event('visibilitychange'))")
        try:
            WebDriverWait(driver, 10).until(lambda d: time_text() == "2026-12-16 15:00:00")
        except TimeoutException:
            pass
        still(driver)
        after = driver.execute_script(
            "return [scrollY, document.querySelector('#rows tr.item').getAttribute('data-r'), window.samePage === true,"
            " document.getElementById('share-note').textContent, document.querySelectorAll('#rows tr.item').length > 5]")
        check(time_text() == "2026-12-16 15:00:00", "newer data shows its time in place: %r" % time_text())
        check(after[:3] == before + [True] and after[4], "the ranking and scroll position stay: %r, before %r" % (after, before))
        check(after[3] == "\u6392\u884c\u5df2\u66f4\u65b0", "the page says it was updated: %r" % after[3])
    finally:
        (web / "rankings-data.js").write_bytes(original)


def tie_lines(driver):
    """The full ranking's rows in sight: (row index, rank, value, the line under the value or "",
    whether that line is whole, the row's height, the value as shown, whether it is whole, the exact
    value shown whole under the name or "")."""
    return driver.execute_script(
        """
        return [].map.call(document.querySelectorAll('#rows tr.item'), function (tr) {
          var value = tr.querySelector('td.value'), tie = value.querySelector('.tie');
          // The value as shown (a phone leaves out the digits past four), and the exact value
          // under the name where that is shown, whole.
          var shown = '', exact = tr.querySelector('.exact'), name = tr.querySelector('td.name').getBoundingClientRect();
          value.childNodes.forEach(function (n) {
            if (n.nodeType === 3 || (n.classList.contains('more') && getComputedStyle(n).display !== 'none')) shown += n.textContent;
          });
          var under = exact && exact.getClientRects().length && exact.getBoundingClientRect().right <= name.right
              ? exact.textContent.replace(/ \u00b7 $/, '') : '';
          return [Number(tr.getAttribute('data-i')), tr.querySelector('td.rank').textContent, value.title,
                  tie ? tie.textContent : '', !tie || (tie.scrollWidth <= tie.clientWidth && value.scrollWidth <= value.clientWidth),
                  tr.getBoundingClientRect().height, shown, value.scrollWidth <= value.clientWidth, under];
        });""")


def check_ties(driver, base, web):
    """Equal values ordered by the tie-breaker show it under the value (进度 for the level rankings,
    Lv for the others; at 240 px the number alone), whole, in rows of the same height at every width: each rank on the screen is
    explained by what is on it. Rows of equal value share a rank exactly when their tie-breakers are
    equal too, and a higher tie-breaker ranks above."""
    ties = json.loads((web / "expected-ties.json").read_text(encoding="utf-8"))
    for width in (1366, 360, 280, 240):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 1000})
        for r, label in ((0, "\u8fdb\u5ea6 "), (4, "Lv "), (7, "Lv "), (13, "Lv ")):
            driver.get(base + "index.html#r=%d" % r)
            wait_ready(driver)
            for y in (0, 40000):
                driver.execute_script("window.scrollTo(0, %d)" % y)
                still(driver)
                rows = tie_lines(driver)
                where = "at %d px, ranking %d, scrolled to %d" % (width, r, y)
                wrong = [(row[0], row[3]) for row in rows if row[3] != ties[r][row[0]]]
                check(rows and not wrong, "%s: the tie-breakers under the values %r" % (where, wrong[:5]))
                check(all(t == "" or t.startswith(label) for t in ties[r]), "ranking %d's tie-breaker is %r" % (r, label))
                cut = [row[3] for row in rows if not row[4]]
                check(not cut, "%s: tie-breakers cut %r" % (where, cut[:5]))
                heights = {row[5] for row in rows}
                check(heights == {48}, "%s: every row 48 px high: %r" % (where, heights))
                decided, unexplained = 0, []
                for a, b in zip(rows, rows[1:]):
                    if b[0] != a[0] + 1 or a[2] != b[2]:
                        continue
                    tie_a, tie_b = (int(t.split()[-1]) if t else None for t in (a[3], b[3]))
                    if a[1] != b[1]:
                        decided += 1
                    if tie_a is None or tie_b is None or (a[1] == b[1]) != (tie_a == tie_b) or tie_a < tie_b:
                        unexplained.append((a[:4], b[:4]))
                check(decided > 0, "%s: the fixture has equal values told apart by the tie-breaker" % where)
                check(not unexplained, "%s: ranks of equal values not explained %r" % (where, unexplained[:3]))
                # Equal values look alike; neighbours whose values differ but look alike in 万 or 亿
                # with four digits show more digits, or on a phone their exact values on the row.
                alike = [(a[0], a[6], a[2], a[8], b[2], b[8]) for a, b in zip(rows, rows[1:]) if b[0] == a[0] + 1 and
                         (a[6] != b[6] if a[2] == b[2] else a[6] == b[6] and (a[8] != a[2] or b[8] != b[2]))]
                check(not alike, "%s: neighbours that look alike but differ, or the reverse %r" % (where, alike[:3]))
                told = sum(1 for a, b in zip(rows, rows[1:]) if b[0] == a[0] + 1 and a[2] != b[2]
                           and zh_value(int(a[2].replace(",", ""))) == zh_value(int(b[2].replace(",", ""))))
                check(told > 0, "%s: the fixture has neighbours whose four digits look alike" % where)
                cut = [row[6] for row in rows if not row[7]]
                check(not cut, "%s: values cut %r" % (where, cut[:5]))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def png_rows(png, count):
    """The first `count` pixel rows of a PNG screenshot (8-bit RGB or RGBA), each a list of (r, g, b)."""
    pos, idat = 8, b""
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, _, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
    assert depth == 8 and colour in (2, 6), "screenshot format %d/%d" % (depth, colour)
    bpp = 3 if colour == 2 else 4
    stride, raw, at = width * bpp, zlib.decompressobj().decompress(idat), 0
    rows, prev = [], bytearray(width * bpp)
    for _ in range(count):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = prev[x], prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return rows


def check_header_seam(driver, base):
    """The header stuck over the rows at 1920 px wide (on screens at 100 %, 125 % and 150 %) is one
    even band closed by its line: the rows never show through it or between it and them. A pixel
    shows the rows when it is nearer their colour than the header's (an edge that falls between two
    screen pixels blends a little)."""
    for scale in (1, 1.25, 1.5):
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1920, "height": 900, "deviceScaleFactor": scale, "mobile": False})
        driver.get(base + "index.html")
        wait_ready(driver)
        driver.execute_script("window.scrollTo(0, 3000)")
        still(driver)
        left, right, top, bottom, line, card = driver.execute_script(
            "var c = document.querySelectorAll('#board thead th'), a = c[0].getBoundingClientRect(),"
            " b = c[c.length - 1].getBoundingClientRect(), td = document.querySelector('#rows tr.item td');"
            " return [a.left, b.right, a.top, a.bottom, getComputedStyle(td).borderBottomColor,"
            " getComputedStyle(document.getElementById('board')).backgroundColor]")
        check(top == 0, "at %s x the header is stuck at the top: %r" % (scale, top))
        line, card = (tuple(int(v) for v in re.findall(r"\d+", c)[:3]) for c in (line, card))
        rows = png_rows(driver.get_screenshot_as_png(), int(round(bottom * scale)))
        xs = range(int(left * scale) + 2, int(right * scale) - 2)  # inside the edges, which blend with the page
        head = rows[0][xs[0]]

        def far(p, q):
            return max(abs(a - b) for a, b in zip(p, q))

        def through(row, colour):
            return [(x, row[x]) for x in xs if far(row[x], colour) >= far(row[x], card)]
        # The band above the header's texts: no seam between its cells.
        seams = sorted({hit for row in rows[1:int(6 * scale)] for hit in through(row, head)})
        check(not seams, "at 1920 px and %s x, seams in the header %r (its colour %r)" % (scale, seams[:6], head))
        # Its last pixel row is the line the rows have, edge to edge (a pixel between two cells may
        # blend), and nowhere the rows scrolling beneath.
        gaps = through(rows[-1], line)
        on_line = [x for x in xs if far(rows[-1][x], line) < min(far(rows[-1][x], head), far(rows[-1][x], card))]
        check(len(on_line) >= 0.99 * len(xs) and not gaps,
              "at 1920 px and %s x, the header's last pixels are its line %r at %d of %d, the rows at %r"
              % (scale, line, len(on_line), len(xs), gaps[:3]))
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def status_after_loading(driver):
    """The status line once it no longer says that the data is loading, or that it still does."""
    try:
        WebDriverWait(driver, 10).until(lambda d: d.find_element(By.ID, "status").text != LOADING)
    except TimeoutException:
        pass
    return driver.find_element(By.ID, "status").text


def check_loading_failures(driver, base, folder):
    """A tap during loading is carried out once the data is there; a missing or broken data file says
    so, in Chinese, with what to check."""
    Server.release_data.clear()
    try:
        driver.get(base + "index.html?tap")
        driver.find_elements(By.CSS_SELECTOR, "#tabs [role=tab]")[5].click()
    finally:
        Server.release_data.set()
    wait_ready(driver)
    settle(driver)
    shown = driver.execute_script(
        "return [document.querySelector('#tabs [aria-selected=true]').getAttribute('data-index'),"
        " document.querySelector('#rows tr.item').getAttribute('data-r')]")
    check(shown == ["5", "5"], "a tab tapped during loading is shown once the data is there: %r" % (shown,))
    for what, words in (("withhold_data", "\u8bf7\u7f51\u7ad9\u7ba1\u7406\u5458\u68c0\u67e5"),
                        ("cut_data", "\u4e0d\u5b8c\u6574\u6216\u5df2\u635f\u574f"),
                        ("garble_data", "\u4e0d\u5b8c\u6574\u6216\u5df2\u635f\u574f")):
        setattr(Server, what, True)
        try:
            driver.get(base + "index.html?" + what)
            text = status_after_loading(driver)
            check(words in text and "rankings-data.js" in text, "%s: the page says so: %r" % (what, text))
            # Nothing offered that would work on data the page could not read.
            enabled = driver.execute_script(
                "return ['search', 'climbers', 'jump', 'share'].filter(function (id) { return !document.getElementById(id).disabled; })")
            check(enabled == [], "%s: the tools stay disabled, not %r" % (what, enabled))
        finally:
            setattr(Server, what, False)
    driver.get_log("browser")  # the withheld and the broken file's errors
    driver.get((folder / "web-missing" / "index.html").as_uri())
    text = status_after_loading(driver)
    check("\u8bf7\u7f51\u7ad9\u7ba1\u7406\u5458\u68c0\u67e5" in text, "opened as a file without its data: %r" % text)
    driver.get_log("browser")


def check_late_data(base):
    """A data file that has not come after 20 s: the page says so, with what to check, and shows the
    rankings when it comes after all. The server holds the file back; the page's clock is run ahead
    by the DevTools protocol (virtual time, in a browser of its own), so nothing waits 20 s."""
    driver = new_driver()
    Server.release_data.clear()
    try:
        driver.get(base + "index.html?late")

        def run_clock(ms):
            start = driver.execute_script("return performance.now()")
            driver.execute_cdp_cmd("Emulation.setVirtualTimePolicy", {"policy": "advance", "budget": ms})
            WebDriverWait(driver, 20).until(lambda d: d.execute_script("return performance.now()") >= start + ms - 1)

        run_clock(19000)
        text = driver.find_element(By.ID, "status").text
        check(text == LOADING, "19 s without the data file: still loading (%r)" % text)
        # The page starts its 20 s once it asks for the data, a moment after the clock above was
        # read; on a busy machine that moment can be more than a second later. Up to 25 s, then.
        status = driver.find_element(By.ID, "status")
        for _ in range(6):
            run_clock(1000)
            if "error" in (status.get_attribute("class") or ""):
                break
        check("20 \u79d2\u540e\u4ecd\u672a\u8f7d\u5165" in status.text and "rankings-data.js" in status.text
              and "\u8bf7\u7f51\u7ad9\u7ba1\u7406\u5458\u68c0\u67e5" in status.text and "error" in status.get_attribute("class"),
              "20 to 25 s without the data file: the page says so, with what to check: %r" % status.text)
        # The file comes after all: the rankings show, and the message gives way.
        Server.release_data.set()
        driver.execute_cdp_cmd("Emulation.setVirtualTimePolicy", {"policy": "advance"})
        wait_ready(driver)
        status = driver.find_element(By.ID, "status")
        check("2000" in status.text and "error" not in status.get_attribute("class"),
              "the late data file shows once it comes: %r" % status.text)
    finally:
        Server.release_data.set()
        driver.quit()


def check_script_policy(web):
    # The one inline script runs only if the policy names its exact hash.
    page = (web / "index.html").read_text(encoding="utf-8")
    scripts = re.findall(r"<script>(.*?)</script>", page, re.S)
    policy = re.search(r'script-src ([^;"]*)', page).group(1).split()
    digest = base64.b64encode(hashlib.sha256(scripts[0].encode("utf-8")).digest()).decode() if scripts else None
    check(len(scripts) == 1 and policy == ["'self'", "'sha256-%s'" % digest],
          "the policy admits the page's one inline script by its hash: %r, %d script(s)" % (policy, len(scripts)))


def check_file(driver, folder):
    driver.get((folder / "web" / "index.html").as_uri())
    wait_ready(driver)
    driver.execute_script("window.scrollTo(0, 3000)")
    settle(driver)
    check(any(row[1] > 40 for row in rendered_rows(driver)), "opened as a file, the page builds rows from its data")
    driver.execute_script("window.scrollTo(0, 0)")
    settle(driver)
    driver.find_element(By.CSS_SELECTOR, "#rows tr.item .who").click()
    note = driver.find_element(By.ID, "history-note").text
    check(note == HISTORY_NEEDS_SERVER, "opened as a file, the history says it needs the server: %r" % note)
    check(not driver.find_elements(By.CSS_SELECTOR, "#chart svg"), "no chart from a file")

    # A page left from another computation: the rows come from the data, not half from each.
    driver.get((folder / "web-stale" / "index.html").as_uri())
    wait_ready(driver)
    shown = driver.execute_script("return [].map.call(document.querySelectorAll('#rows tr.item .who'),"
                                  " function (b) { return b.textContent; }).slice(0, 40)")
    data = driver.execute_script("return JSON.parse(window.KELVASH_DATA.rankings[0]).name.slice(0, 40)")
    check(len(shown) >= 10 and shown == data[:len(shown)], "beside newer data, a stale page shows the data's rows")
    times = driver.execute_script("var t = document.querySelector('.time time'); return [t.textContent, t.getAttribute('datetime')]")
    check(times == ["2026-12-16 14:00:00", "2026-12-16T14:00:00+08:00"], "the header names the data's time: %r" % times)

    driver.get((folder / "web-empty" / "index.html").as_uri())
    wait_ready(driver)
    check(driver.find_element(By.ID, "empty").text == NO_DATA, "an empty ranking says so")
    check(HINT not in driver.find_element(By.ID, "status").text, "no hint over an empty ranking")
    check(not driver.find_elements(By.ID, "baseline"), "no baseline to choose on the first computation")


def requests_of(driver):
    requested = set()
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            requested.add(message["params"]["request"]["url"])
    return requested


def new_driver():
    """A fresh headless Chromium: no history, no storage, nothing shared with another."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1280,900", "--lang=zh-CN", "--hide-scrollbars"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(10)
    return driver


def main():
    folder = pathlib.Path(sys.argv[1]).resolve()
    web = folder / "web"
    Server.release_data.set()
    # The page without its data file, opened as a file.
    (folder / "web-missing").mkdir(exist_ok=True)
    (folder / "web-missing" / "index.html").write_bytes((web / "index.html").read_bytes())
    check_script_policy(web)
    expected = Expected(web)
    server = serve(web)
    base = "http://127.0.0.1:%d/" % server.server_address[1]

    driver = new_driver()
    pin_clock(driver, expected.data["computedAt"], 5)
    try:
        check_desktop(driver, base, expected)
        # Over http the page asks for itself, its data and the one history opened; nothing else.
        allowed = {base + "index.html", base + "rankings-data.js", base + "history/0.json", base + "favicon.ico"}
        requested = requests_of(driver)
        check(requested <= allowed and base + "history/0.json" in requested, "requests: %r" % sorted(requested))
        check_first_rows(driver, base)
        check_phone(driver, base, expected)
        check_loading(driver, base)
        check_loading_failures(driver, base, folder)
        check_late_data(base)
        check_tabs_in_reach(driver, base)
        check_whole_figures(driver, base, expected)
        check_ties(driver, base, web)
        check_header_seam(driver, base)
        check_status_lines(driver, base)
        check_keyboard_scroll(driver, base)
        check_chart(driver, base, web, expected)
        check_chart_from_older_file(driver, base, web, expected)
        check_chart_value_line(driver, base, web, expected)
        check_shared_views(driver, base, expected)
        check_updated_ago(driver, base)
        check_update_in_place(driver, base, web)
        requests_of(driver)
        check_file(driver, folder)
        requested = requests_of(driver)
        check(all(u.startswith("file:") for u in requested), "opened as a file, nothing over the network: %r" % requested)
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE" and "favicon.ico" not in e["message"]]
        check(errors == [], "console errors: %r" % errors)
    finally:
        driver.quit()
        server.shutdown()

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("ranking page: all checks passed in %s" % driver.capabilities.get("browserVersion", "chromium"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
