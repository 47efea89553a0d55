#!/usr/bin/env python3
"""Times the exported web page in headless Chromium with its CPU slowed four
times: from a key typed in the search box to the filtered list drawn, for the
first key ("l") and the next one ("le") on a freshly loaded page.
Usage: page_timing.py PAGE REPETITIONS. Prints "premiere=MS" and "suivante=MS"
(medians); exits 77 when Chromium, its driver or Selenium is missing."""

import pathlib
import shutil
import statistics
import sys
import tempfile

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run"]

# From the key's event to the first frame drawn after the page's own handler.
WATCH_NEXT_KEY = """
const box = document.getElementById('texte');
window.keyed = null; window.shown = null;
box.addEventListener('keydown', (event) => { window.keyed = event.timeStamp; }, {once: true});
box.addEventListener('input', () => requestAnimationFrame(() => setTimeout(() => {
    window.shown = performance.now(); })), {once: true});
"""


def key_time(driver, box, key):
    driver.execute_script(WATCH_NEXT_KEY)
    box.send_keys(key)
    WebDriverWait(driver, 60).until(lambda d: d.execute_script("return window.shown !== null"))
    return driver.execute_script("return window.shown - window.keyed")


def main():
    if webdriver is None or not CHROMIUM or not DRIVER:
        return 77
    url = pathlib.Path(sys.argv[1]).resolve().as_uri()
    repetitions = int(sys.argv[2])
    first, next_key = [], []
    with tempfile.TemporaryDirectory() as profile:
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in FLAGS + [f"--user-data-dir={profile}"]:
            options.add_argument(flag)
        driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        try:
            for _ in range(repetitions):
                driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
                driver.get(url)
                WebDriverWait(driver, 120).until(
                    lambda d: d.find_element(By.ID, "etat").text != "")
                box = driver.find_element(By.ID, "texte")
                first.append(key_time(driver, box, "l"))
                next_key.append(key_time(driver, box, "e"))
        finally:
            driver.quit()
    print(f"premiere={statistics.median(first):.1f}")
    print(f"suivante={statistics.median(next_key):.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
