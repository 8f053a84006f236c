#!/usr/bin/python3
"""The exported ranking page in a real browser (Debian's chromium, headless, through chromedriver).

Usage: ranking_page_test.py PAGE_FOLDER SCREENSHOT_FOLDER
PAGE_FOLDER holds index.html and rankings.json as the export wrote them. Checks the tabs, the
rows of two rankings against the JSON, the search box, the hostile names, that the page asks for
nothing over the network, and the narrow and dark layouts; saves the screenshots for the README.
"""
import json
import pathlib
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def movement_text(entry):
    kind, places = entry["movement"], entry["places"]
    return {"up": "\u25b2%d" % places, "down": "\u25bc%d" % places, "new": "\u65b0", "same": ""}[kind]


def visible_rows(driver, index):
    return driver.execute_script(
        """
        var rows = document.querySelectorAll('#ranking-' + arguments[0] + ' tbody tr');
        var out = [];
        for (var i = 0; i < rows.length; i++) {
          if (rows[i].hidden || rows[i].offsetParent === null) continue;
          var cells = [];
          for (var c = 0; c < rows[i].cells.length; c++) cells.push(rows[i].cells[c].textContent);
          out.push(cells);
        }
        return out;""",
        index,
    )


def expected_rows(ranking):
    return [[str(e["rank"]), e["name"], e["profession"], e["gender"], str(e["value"]), movement_text(e)]
            for e in ranking["entries"]]


def main():
    folder = pathlib.Path(sys.argv[1]).resolve()
    shots = pathlib.Path(sys.argv[2]).resolve()
    shots.mkdir(parents=True, exist_ok=True)
    data = json.loads((folder / "rankings.json").read_text(encoding="utf-8"))
    url = (folder / "index.html").as_uri()

    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1280,900", "--lang=zh-CN", "--hide-scrollbars"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get(url)

        # The fourteen tabs, in order, with the JSON's captions; the first one open.
        tabs = driver.find_elements(By.CSS_SELECTOR, "nav button")
        check([t.text for t in tabs] == [r["caption"] for r in data["rankings"]],
              "tab captions %r" % [t.text for t in tabs])
        check(len(tabs) == 14, "14 tabs, not %d" % len(tabs))

        # The headers and rows of the first ranking, then of another after a click on its tab.
        for index in (0, 13):
            if index:
                tabs[index].click()
            ranking = data["rankings"][index]
            headers = [th.text for th in driver.find_elements(By.CSS_SELECTOR, "#ranking-%d th" % index)]
            check(headers[:5] == ranking["columns"], "headers of ranking %d: %r" % (index, headers))
            check(headers[4] == ranking["valueHeader"], "value header of ranking %d" % index)
            rows = visible_rows(driver, index)
            check(len(rows) > 0, "ranking %d has rows" % index)
            check(rows == expected_rows(ranking), "rows of ranking %d differ from the JSON" % index)
            others = [i for i in range(14) if i != index and visible_rows(driver, i)]
            check(others == [], "only ranking %d is shown, not also %r" % (index, others))
        movements = {e["movement"] for r in data["rankings"] for e in r["entries"]}
        check(movements >= {"up", "down", "new", "same"}, "the fixture shows every movement: %r" % movements)

        # The hostile names are text: the elements they spell do not exist and nothing ran.
        tabs[0].click()
        names = [row[1] for row in visible_rows(driver, 0)]
        for hostile in ("</script><b>x", "<img src=x>", "\"&'<i>q", "\u5f20\ufffd"):
            check(hostile in names, "hostile name %r shown as text" % hostile)
        injected = driver.execute_script("return document.querySelectorAll('main b, main img, main i').length")
        check(injected == 0, "%d injected elements" % injected)
        check(driver.execute_script("return document.scripts.length") == 1, "one script only")

        driver.save_screenshot(str(shots / "web-export-desktop.png"))

        # The search box filters every ranking by name.
        search = driver.find_element(By.ID, "search")
        wanted = next(e["name"] for e in data["rankings"][0]["entries"] if "_" in e["name"]).split("_")[0][:3]
        search.send_keys(wanted)
        for index in (0, 7):
            if index:
                tabs[index].click()
            rows = visible_rows(driver, index)
            expected = [row for row in expected_rows(data["rankings"][index]) if wanted.lower() in row[1].lower()]
            check(rows == expected, "search %r in ranking %d: %d rows, expected %d" % (wanted, index, len(rows), len(expected)))
            check(0 < len(expected) < len(data["rankings"][index]["entries"]),
                  "the search %r keeps some rows of ranking %d and drops others" % (wanted, index))
        search.clear()
        search.send_keys("\u5f20")  # 张
        tabs[0].click()
        rows = visible_rows(driver, 0)
        check(rows and all("\u5f20" in r[1] for r in rows), "search for a Chinese character")
        search.clear()
        driver.execute_script("arguments[0].dispatchEvent(new Event('input'))", search)
        check(len(visible_rows(driver, 0)) == len(data["rankings"][0]["entries"]), "clearing the search shows all rows")

        # A phone: the tabs wrap onto several lines and the table scrolls sideways.
        driver.set_window_size(390, 844)
        tops = {round(t.rect["y"]) for t in tabs}
        check(len(tops) > 1, "tabs wrap on a narrow screen")
        page_width = driver.execute_script("return document.documentElement.scrollWidth")
        check(page_width <= 390, "the page itself fits the phone's width (%d)" % page_width)
        scrolls = driver.execute_script(
            "var s = document.querySelector('#ranking-0 .scroll'); return s.scrollWidth > s.clientWidth")
        check(scrolls, "the table scrolls inside its box")
        driver.save_screenshot(str(shots / "web-export-phone.png"))

        # The dark colour scheme.
        light = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                               {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        dark = driver.execute_script("return getComputedStyle(document.body).backgroundColor")
        check(light != dark, "dark scheme changes the colours (%s / %s)" % (light, dark))

        # Nothing was asked for but the page itself.
        resources = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
        check(resources == [], "resource requests: %r" % resources)
        requested = set()
        for entry in driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                requested.add(message["params"]["request"]["url"])
        check(requested == {url}, "network requests: %r" % sorted(requested))
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        check(errors == [], "console errors: %r" % errors)
    finally:
        driver.quit()

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("ranking page: all checks passed in %s" % driver.capabilities.get("browserVersion", "chromium"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
