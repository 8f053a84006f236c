#!/usr/bin/python3
"""The README's four screenshots of the ranking page, in headless Chromium.

Usage: page_screenshots.py PAGE_FOLDER OUTDIR
PAGE_FOLDER is an export folder (index.html, rankings-data.js, rankings.json, history/), such as
the one tools/page_showcase.sh builds. It is served over http as the browser test serves its
pages, with the page's clock held five minutes after the computation, so the header always says
更新于 5 分钟前. Writes into OUTDIR:
  web-export-phone.png    the first ranking at 360 px (a phone, twice the pixels)
  web-export-desktop.png  the wealth ranking in a 1280 px window
  web-export-chart.png    the rank chart of a character who climbed over the days of the history,
                          its best day read out
  web-export-search.png   a character's name searched across the rankings
Each view is checked before it is taken (the header, the rows, the dialog, the results, no light
line between the column header's cells), so that a page that did not come up fails instead of
leaving a blank or half-built picture.
"""
import json
import pathlib
import sys
import urllib.parse

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from ranking_page_test import Server, new_driver, pin_clock, png_rows, serve, settle, text_of, wait_ready

SHOWN_AGO = "\u00b7 \u66f4\u65b0\u4e8e 5 \u5206\u949f\u524d"  # · 更新于 5 分钟前
WEALTH = 7  # 富豪排行, where values run into 万

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def shown_names(driver, ranking):
    return driver.execute_script(
        "return [].map.call(document.querySelectorAll('#rows tr.item[data-r=\"%d\"] .who'),"
        " function (b) { return b.textContent; })" % ranking)


def check_page(driver, data, ranking, what):
    """The header with its pinned clock and the server's title; the ranking's first rows."""
    check(text_of(driver, "h1") == data["title"], "%s: the heading is %r" % (what, text_of(driver, "h1")))
    check(text_of(driver, "#ago") == SHOWN_AGO, "%s: the header says %r" % (what, text_of(driver, "#ago")))
    names = shown_names(driver, ranking)
    first = [e["name"] for e in data["rankings"][ranking]["entries"][:10]]
    check(len(names) >= 10 and names[:10] == first, "%s: the first rows are %r, expected %r" % (what, names[:10], first))


def header_seams(driver, png):
    """Where the column header's band, above its texts, is not its one colour: the screen pixels
    at which two of its cells meet and let the table show through."""
    left, right, top, scale = driver.execute_script(
        "var c = document.querySelectorAll('#board thead th'), a = c[0].getBoundingClientRect(),"
        " b = c[c.length - 1].getBoundingClientRect(); return [a.left, b.right, a.top, devicePixelRatio]")
    rows = png_rows(png, int(round((top + 6) * scale)))
    band = rows[int(top * scale) + 1:]
    xs = range(int(left * scale) + 2, int(right * scale) - 2)  # inside the edges, which blend with the page
    head = band[0][xs[0]]
    return sorted({x for row in band for x in xs if max(abs(a - b) for a, b in zip(row[x], head)) > 3})


def climber(web, data):
    """A character of the first ranking listed on every day of the history, in the first 200 now,
    whose best rank lies before today: the one who climbed the most to it. Returns the name, the
    chart's times and the character's ranks: the history file's days before today, then today's
    computation, whose ranks the page takes from its data."""
    history = json.loads((web / "history" / "0.json").read_text(encoding="utf-8"))
    entries = data["rankings"][0]["entries"]
    names = [e["name"] for e in entries]
    times = history["times"] + [data["computedAtLocal"][:16]]
    best = None
    for entry in entries:
        name = entry["name"]
        past = history["rows"].get(name, [None])[0]
        if not past or names.count(name) != 1:
            continue
        series = past + [entry["rank"]]
        if 0 in series or series[-1] > 200 or min(series) == series[-1]:
            continue
        if best is None or series[0] - min(series) > best[0]:
            best = (series[0] - min(series), name, series)
    return best and (best[1], times, best[2])


def searched(data):
    """A player looking for all of his places at once: a name held by one character and inside no
    other name, listed in the first ranking and the wealth ranking and in as many others as fit
    on the screen (five in all), the highest in the first ranking of those. Returns the name and
    the rankings that list it."""
    where = {}
    for r in data["rankings"]:
        for e in r["entries"]:
            where.setdefault(e["name"], []).append((r["index"], e["rank"]))
    fits = [(len(places), -places[0][1], name) for name, places in where.items()
            if places[0][0] == 0 and WEALTH in [r for r, _ in places] and len(places) <= 5
            and len({r for r, _ in places}) == len(places)
            and not any(name in other and name != other for other in where)]
    name = max(fits)[2]
    return name, [r for r, _ in where[name]]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    web = pathlib.Path(sys.argv[1]).resolve()
    out = pathlib.Path(sys.argv[2]).resolve()
    out.mkdir(parents=True, exist_ok=True)
    data = json.loads((web / "rankings.json").read_text(encoding="utf-8"))
    Server.release_data.set()  # the data as it comes, not held back
    server = serve(web)
    base = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    driver = new_driver()
    pin_clock(driver, data["computedAt"], 5)
    taken = []

    def take(name, header_in_sight=True):
        png = driver.get_screenshot_as_png()
        if header_in_sight:
            seams = header_seams(driver, png)
            check(not seams, "%s: light lines in the column header at x = %r" % (name, seams[:6]))
        (out / name).write_bytes(png)
        taken.append(name)

    try:
        # A phone: the first ranking as the page opens.
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 360, "height": 740, "deviceScaleFactor": 2, "mobile": True})
        driver.get(base)
        wait_ready(driver)
        settle(driver)
        check_page(driver, data, 0, "phone")
        check(driver.execute_script("return document.documentElement.scrollWidth") <= 360, "phone: no sideways scroll")
        take("web-export-phone.png")
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

        # A desktop: the wealth ranking's tab.
        driver.get(base)
        wait_ready(driver)
        driver.find_element(By.CSS_SELECTOR, "#tabs [role=tab][data-index='%d']" % WEALTH).click()
        settle(driver)
        check_page(driver, data, WEALTH, "desktop")
        take("web-export-desktop.png")

        # The chart of a climber, opened from the row that the address names.
        found = climber(web, data)
        if check(found, "chart: no character of the first ranking listed every day, its best rank before today"):
            name, times, series = found
            check(len(times) >= 7, "chart: the history holds %d days" % len(times))
            driver.get(base + "#r=0&n=" + urllib.parse.quote(name))
            wait_ready(driver)
            WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#rows tr.item.marked .who"))
            driver.find_element(By.CSS_SELECTOR, "#rows tr.item.marked .who").click()
            WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "#chart svg polyline"))
            settle(driver)
            check(driver.execute_script("return document.getElementById('history').open"), "chart: the dialog is open")
            check((text_of(driver, "#history-title") or "").startswith(name), "chart: the title %r" % text_of(driver, "#history-title"))
            # The summary names the rank now and the best, on the last day it was held; the readout
            # is put on that day by the arrow keys.
            day = max(k for k, rank in enumerate(series) if rank == min(series))
            summary = text_of(driver, "#chart .summary") or ""
            wanted = "\u73b0\u5728\u7b2c %d \u540d \u00b7 \u6700\u597d\u7b2c %d \u540d (%s)" % (
                series[-1], series[day], times[day][:10])  # 现在第 n 名 · 最好第 m 名 (day)
            check(summary == wanted, "chart: the summary %r, expected %r" % (summary, wanted))
            driver.execute_script("arguments[0].focus()", driver.find_element(By.CSS_SELECTOR, "#chart svg"))
            for _ in range(len(series) - 1 - day):
                ActionChains(driver).send_keys(Keys.ARROW_LEFT).perform()
            settle(driver)
            readout = text_of(driver, "#chart .readout")
            wanted = "%s \u00b7 \u7b2c %d \u540d" % (times[day], series[day])  # time · 第 n 名
            check(readout == wanted, "chart: the readout %r, expected %r" % (readout, wanted))
            check(text_of(driver, "#ago") == SHOWN_AGO, "chart: the header says %r" % text_of(driver, "#ago"))
            take("web-export-chart.png", header_in_sight=False)  # under the dialog's backdrop

        # A search: one character's places in every ranking that lists it.
        driver.get(base)
        wait_ready(driver)
        name, listed = searched(data)
        driver.find_element(By.ID, "search").send_keys(name)
        settle(driver)
        status = text_of(driver, "#status") or ""
        expected = "\u641c\u7d22\u201c%s\u201d\uff1a\u627e\u5230 %d \u4e2a\u4eba\u7269\uff0c\u5728 %d \u4e2a\u6392\u884c\u4e2d" % (
            name, len(listed), len(listed))  # 搜索“name”：找到 n 个人物，在 n 个排行中
        check(len(listed) >= 3 and status == expected, "search: the count line %r, expected %r" % (status, expected))
        shown = driver.execute_script(
            "return [].map.call(document.querySelectorAll('#rows tr.item'), function (tr) {"
            " return [Number(tr.getAttribute('data-r')), tr.querySelector('.who').textContent]; })")
        check(shown == [[r, name] for r in listed], "search: the rows %r, expected %r in rankings %r" % (shown, name, listed))
        check(text_of(driver, "#ago") == SHOWN_AGO, "search: the header says %r" % text_of(driver, "#ago"))
        take("web-export-search.png")
    finally:
        driver.quit()
        server.shutdown()

    if failures:
        print("%d check(s) failed; the screenshots are not to be used" % len(failures))
        return 1
    print("page screenshots: %s in %s" % (", ".join(taken), out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
