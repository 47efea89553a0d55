#!/usr/bin/env python3
"""Opens the exported web page in headless Chromium and checks it against what
the program shows for the same list (attendu.json, written by tst_webpage):
the films found for each search text, both orders, who has each lent film and
which are late, hostile titles and names shown as text, no request leaving the
page, a page that fits 360 and 1280 pixels with column headings that stay in
sight while the list scrolls, and names for a screen reader. Screenshots are
left beside the page. Exits 77 when no browser is installed."""

import json
import re
import pathlib
import shutil
import sys
import tempfile

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    webdriver = None

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run"]
FRENCH_MONTHS = "janvier|février|mars|avril|mai|juin|juillet|août|septembre|octobre|novembre|décembre"


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in FLAGS + [f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


class Page:
    def __init__(self, driver, expected):
        self.driver = driver
        self.title_column = expected["colonneTitre"]
        self.running_time_column = expected["colonneDuree"]

    def run(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def rows(self):
        """Every row listed, once the page has drawn them all."""
        return self.run("const more = document.getElementById('suite'); while (!more.hidden) more.click();"
                        "return [...document.querySelectorAll('#films tr')]"
                        ".map((row) => [...row.cells].map((cell) => cell.textContent));")

    def found(self):
        return [[row[self.title_column], row[self.running_time_column]] for row in self.rows()]

    def search(self, mode, text):
        """The films found, or None when the page offers no such search."""
        choices = self.driver.find_elements(By.CSS_SELECTOR, f'input[name="mode"][value="{mode}"]')
        if not choices:
            return None
        choices[0].click()
        box = self.driver.find_element(By.ID, "texte")
        self.run("arguments[0].value = ''; arguments[0].dispatchEvent(new Event('input'));", box)
        if all(ord(character) <= 0xFFFF for character in text):
            box.send_keys(text)  # typed key by key, as a user does
        else:  # the driver cannot type beyond the BMP: pasted at once
            self.run("arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('input'));",
                     box, text)
        return self.found()


def check_searches(page, expected, failures):
    for search in expected["recherches"]:
        shown = page.search(search["mode"], search["texte"])
        wanted = search["films"]
        if shown is None:
            failures.append(f"pas de recherche « {search['mode']} » pour {search['texte']!r}")
            continue
        # By running time the program lists in its own order; the page keeps the list's.
        if search["mode"] != "titre":
            shown, wanted = sorted(shown), sorted(wanted)
        if shown != wanted:
            failures.append(f"recherche {search['mode']} {search['texte']!r} : la page montre {shown}, "
                            f"le programme {wanted}")
    page.search("titre", "")
    return len(expected["recherches"])


def check_hostile_titles(page, expected, failures):
    titles = [row[page.title_column] for row in expected["parTitre"]]
    shown = [row[page.title_column] for row in page.rows()]
    for title in ("</script><script>window.pwned = 1</script>", '<img src=x onerror="window.pwned = 2">'):
        if title not in titles or title not in shown:
            failures.append(f"titre hostile absent ou altéré : {title!r}")
    loans = [row[-1] for row in page.rows()]
    for name in ("<b>Léa</b> &lt;3 depuis", '<img src=x onerror="window.pwned = 3"> depuis'):
        if not any(loan.startswith(name) for loan in loans):
            failures.append(f"emprunteur hostile absent ou altéré : {name!r}")
    if page.run("return window.pwned") is not None:
        failures.append("un titre a exécuté du code")
    elements = page.run("return document.querySelectorAll('img, b, iframe, object, embed, script').length")
    if elements != 2:  # the data block and the page's script
        failures.append(f"{elements} éléments actifs au lieu des 2 scripts de la page")


def check_orders(page, expected, failures):
    if page.rows() != expected["parTitre"]:
        failures.append(f"ordre initial : {page.rows()} au lieu de {expected['parTitre']}")
    headings = page.run("return [...document.querySelectorAll('#entetes th')].map((th) => th.textContent);")
    if headings != expected["entetes"]:
        failures.append(f"en-têtes {headings} au lieu de {expected['entetes']}")
    buttons = page.driver.find_elements(By.CSS_SELECTOR, "#entetes th button")
    for button, wanted, name in ((buttons[1], "parDuree", "durée"), (buttons[0], "parTitre", "titre")):
        button.click()
        if page.rows() != expected[wanted]:
            failures.append(f"tri par {name} : {page.rows()} au lieu de {expected[wanted]}")


def check_late_loans(page, expected, failures):
    """Late loans (their planned return passed) are marked, row and words, and only they."""
    page.rows()
    marked = page.run("return [...document.querySelectorAll('#films tr')].map((row) => "
                      "row.classList.contains('en-retard') && row.cells[row.cells.length - 1]"
                      ".querySelector('.retard')?.textContent === 'en retard');")
    wanted = [row[-1].endswith("(en retard)") for row in expected["parTitre"]]
    if marked != wanted or not any(wanted):
        failures.append(f"prêts en retard marqués : {marked} au lieu de {wanted}")


def check_sticky_headings(page, folder, failures):
    """The column headings stay at the top of the list while it is scrolled to its end."""
    page.search("titre", "")
    for width, height in ((1280, 800), (360, 740)):
        page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
        facts = page.run("""const heading = document.querySelector('#entetes th');
            const rows = document.querySelectorAll('#films tr');
            rows[rows.length - 1].scrollIntoView({block: 'end', inline: 'start'});
            const box = heading.getBoundingClientRect();
            const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
            return {top: box.top, bottom: box.bottom, height: window.innerHeight, onTop: heading.contains(hit),
                    firstRow: rows[0].getBoundingClientRect().bottom,
                    lastRow: rows[rows.length - 1].getBoundingClientRect().bottom};""")
        page.driver.save_screenshot(str(folder / f"page-{width}px-fin.png"))
        if not (0 <= facts["top"] and facts["bottom"] <= facts["height"] and facts["onTop"]
                and facts["firstRow"] <= facts["bottom"] and facts["lastRow"] <= facts["height"] + 1):
            failures.append(f"en-têtes hors de vue au bout de la liste, à {width} px : {facts}")
        page.run("document.querySelector('#films tr').scrollIntoView({block: 'end', inline: 'start'});"
                 "window.scrollTo(0, 0);")
    page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def check_accessible_names(page, failures):
    """What a screen reader says of the search's choice, computed by Chromium itself."""
    group = page.driver.find_element(By.CSS_SELECTOR, ".recherche fieldset")
    named = {"groupe": (group.aria_role, group.accessible_name)}
    for choice in page.driver.find_elements(By.CSS_SELECTOR, 'input[name="mode"]'):
        named[choice.get_attribute("value")] = (choice.aria_role, choice.accessible_name)
    wanted = {"groupe": ("group", "Rechercher dans"), "titre": ("radio", "Titre"), "duree": ("radio", "Durée"),
              "emprunteur": ("radio", "Emprunteur")}
    if named != wanted:
        failures.append(f"noms pour un lecteur d'écran : {named} au lieu de {wanted}")


def check_page_text(page, expected, failures):
    facts = page.run("""return {lang: document.documentElement.lang,
        policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
        summary: document.getElementById('resume').textContent,
        state: document.getElementById('etat').textContent};""")
    if facts["lang"] != "fr":
        failures.append(f"lang={facts['lang']!r}")
    if not facts["policy"].startswith("default-src 'none';"):
        failures.append(f"politique de sécurité : {facts['policy']!r}")
    count = len(expected["parTitre"])
    if not re.fullmatch(rf"{count} films · liste exportée de Pelirex le \w+ \d{{1,2}} ({FRENCH_MONTHS}) "
                        r"\d{4} à \d\d:\d\d", facts["summary"]):
        failures.append(f"résumé : {facts['summary']!r}")
    if facts["state"] != f"{count} films":
        failures.append(f"état : {facts['state']!r}")
    # The page's policy must itself stop a request that a script would try.
    refused = page.driver.execute_async_script(
        "const done = arguments[0]; const refused = [];"
        "document.addEventListener('securitypolicyviolation', (event) => refused.push(event.effectiveDirective));"
        "fetch('http://127.0.0.1:9/essai').catch(() => setTimeout(() => done(refused), 0));")
    if refused != ["connect-src"]:
        failures.append(f"la politique de la page n'a pas arrêté une requête : {refused}")


def check_widths(page, folder, failures):
    for width in (360, 1280):
        page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": 800, "deviceScaleFactor": 1, "mobile": width < 600})
        # The page itself never scrolls sideways; a table wider than the screen
        # scrolls in its own box, up to its last column.
        sizes = page.run("""const box = document.getElementById('texte').getBoundingClientRect();
            const table = document.querySelector('.tableau');
            table.scrollLeft = table.scrollWidth;
            const last = document.querySelector('#entetes th:last-child').getBoundingClientRect().right;
            table.scrollLeft = 0;
            return {scroll: document.scrollingElement.scrollWidth, inner: window.innerWidth,
                    box: box.right, last: Math.floor(last)};""")
        if (sizes["inner"] != width or sizes["scroll"] > sizes["inner"] or sizes["box"] > sizes["inner"]
                or sizes["last"] > sizes["inner"]):
            failures.append(f"à {width} px : {sizes}")
        page.driver.save_screenshot(str(folder / f"page-{width}px.png"))
    page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def check_requests(page, url, failures):
    """Every request made for the page's document: the page itself, nothing else.
    The browser's own new-tab page, loaded at its start, is another document."""
    requested = []
    for entry in page.driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        params = message["params"]
        if message["method"] == "Network.requestWillBeSent" and params.get("documentURL") == url:
            requested.append(params["request"]["url"])
        elif message["method"] == "Network.webSocketCreated":
            requested.append(params["url"])
    if url not in requested:
        failures.append(f"le journal du navigateur ne montre pas la page elle-même : {requested}")
    others = [address for address in requested if address != url]
    if others:
        failures.append(f"requêtes envoyées par la page : {others}")


def main():
    folder = pathlib.Path(sys.argv[1]).resolve()
    if webdriver is None or not CHROMIUM or not DRIVER:
        print("ignoré : chromium, chromium-driver et python3-selenium sont nécessaires")
        return 77
    expected = json.loads((folder / "attendu.json").read_text(encoding="utf-8"))
    url = pathlib.Path(expected["page"]).resolve().as_uri()
    failures = []
    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(profile)
        try:
            driver.get(url)
            page = Page(driver, expected)
            check_page_text(page, expected, failures)
            check_orders(page, expected, failures)
            check_hostile_titles(page, expected, failures)
            check_late_loans(page, expected, failures)
            check_accessible_names(page, failures)
            searches = check_searches(page, expected, failures)
            check_widths(page, folder, failures)
            check_sticky_headings(page, folder, failures)
            check_requests(page, url, failures)
        finally:
            driver.quit()
    for failure in failures:
        print("ÉCHEC :", failure)
    print(f"{searches} recherches comparées, {len(failures)} échec(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
