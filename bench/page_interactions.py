#!/usr/bin/python3
"""How long a tab switch and a search keystroke take on the ranking page at 4x CPU slowdown
(Debian's chromium, headless, phone-sized): from the event to the next frame, median of 9.

Usage: page_interactions.py PAGE_FOLDER   (the folder of index.html, e.g. build/native/bench-page/web)
A benchmark: it prints the times and passes or fails nothing.
"""
import pathlib
import statistics
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

# Dispatches the action, then waits for the frame after the page has drawn its result.
TIMED = """
var done = arguments[arguments.length - 1], act = arguments[0], arg = arguments[1];
var start = performance.now();
if (act === 'tab') document.querySelectorAll('#tabs [role=tab]')[arg].click();
else { var s = document.getElementById('search'); s.value = arg; s.dispatchEvent(new Event('input')); }
requestAnimationFrame(function () { setTimeout(function () { done(performance.now() - start); }, 0); });
"""


def main():
    url = (pathlib.Path(sys.argv[1]).resolve() / "index.html").as_uri()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=412,823"):
        options.add_argument(arg)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(30)
    try:
        driver.get(url)
        WebDriverWait(driver, 30).until(
            lambda d: d.execute_script("return document.documentElement.getAttribute('data-ready') === 'true'"))
        driver.execute_async_script("setTimeout(arguments[0], 1500)")  # the idle reading of the rest
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
        tabs = [driver.execute_async_script(TIMED, "tab", i % 14) for i in range(1, 10)]
        keys = [driver.execute_async_script(TIMED, "search", "\u5f20_1234"[: 1 + i % 6]) for i in range(9)]
        print("tab switch: median %.0f ms, max %.0f ms" % (statistics.median(tabs), max(tabs)))
        print("search keystroke: median %.0f ms, max %.0f ms" % (statistics.median(keys), max(keys)))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
