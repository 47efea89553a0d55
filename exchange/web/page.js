"use strict";
(() => {
  const data = JSON.parse(document.getElementById("donnees").textContent);
  const fields = data.champs;
  const filmCount = fields.length ? fields[0].cellules.length : 0;
  // The open loan of each film, null for a film at home.
  const loans = new Array(filmCount).fill(null);
  for (const loan of data.prets) loans[loan.ligne] = loan;
  const withLoans = data.prets.length > 0;
  // Rows drawn at once: a few screens, more as the list is scrolled down.
  const batch = 40;
  // The largest pattern the program's search accepts, in UTF-8 bytes.
  const longestPattern = 50000;
  // What the program trims from both ends of a search text.
  const blanks = /^[\t-\r \x85\p{Z}]+|[\t-\r \x85\p{Z}]+$/gu;

  const box = document.getElementById("texte");
  const state = document.getElementById("etat");
  const headings = document.getElementById("entetes");
  const body = document.getElementById("films");
  const more = document.getElementById("suite");

  const value = (field, row) => (field.valeurs ? field.valeurs[field.cellules[row]] : field.cellules[row]);

  // The text the program's search compares for each film: its folded value
  // as written at export, 1 when the value is its own fold, null for a
  // missing value, which no search finds.
  function foldsOf(field) {
    const folds = new Array(filmCount);
    for (let row = 0; row < filmCount; ++row) {
      const fold = field.plis[field.valeurs ? field.cellules[row] : row];
      folds[row] = fold === 1 ? value(field, row) : fold;
    }
    return folds;
  }

  const identity = Array.from({ length: filmCount }, (_, row) => row);
  const searched = {
    titre: { folds: foldsOf(fields[data.titre]), order: fields[data.titre].ordre || identity },
    duree: { folds: foldsOf(fields[data.duree]), order: fields[data.duree].ordre || identity },
    emprunteur: { folds: loans.map((loan) => (loan && (loan.pli === 1 ? loan.emprunteur : loan.pli))) },
  };

  // Today on the reader's own clock, as the loans' planned returns are written.
  function today() {
    const now = new Date();
    const two = (number) => String(number).padStart(2, "0");
    return now.getFullYear() + "-" + two(now.getMonth() + 1) + "-" + two(now.getDate());
  }
  const isLate = (loan) => loan.retour !== null && loan.retour < today();

  // "Paul depuis le 14 mars 2026, retour prévu le 28 mars 2026 (en retard)", all as text.
  function loanCell(loan, late) {
    const cell = document.createElement("td");
    if (!loan) return cell;
    cell.append(loan.emprunteur + " depuis le " + loan.depuis);
    if (loan.retourLe !== null) cell.append(", retour prévu le " + loan.retourLe);
    if (late) {
      const mark = document.createElement("strong");
      mark.className = "retard";
      mark.textContent = "en retard";
      cell.append(" (", mark, ")");
    }
    return cell;
  }

  // The search text as the program turns it into a pattern: blanks trimmed,
  // every letter upper-cased, "*" as "%", and "%" added when there is none.
  function patternOf(typed) {
    let pattern = typed.replace(blanks, "").toUpperCase().replaceAll("*", "%");
    if (!pattern.includes("%")) pattern += "%";
    return pattern;
  }

  // The pattern's rules as a regular expression: "%" any run of characters,
  // "_" any one character, ASCII letters in either case, anything else itself.
  function matcherOf(pattern) {
    if (new TextEncoder().encode(pattern).length > longestPattern) return null;
    let source = "";
    for (const character of pattern.split("\0")[0]) {
      if (character === "%") {
        if (!source.endsWith("[^]*")) source += "[^]*";
      } else if (character === "_") source += "[^]";
      else if (/[A-Za-z]/.test(character)) source += "[" + character.toUpperCase() + character.toLowerCase() + "]";
      else source += "\\u{" + character.codePointAt(0).toString(16) + "}";
    }
    return new RegExp("^" + source + "$", "u");
  }

  let order = identity;
  let listed = identity;
  let drawn = 0;

  function drawMore() {
    const rows = document.createDocumentFragment();
    const end = Math.min(listed.length, drawn + batch);
    for (; drawn < end; ++drawn) {
      const film = listed[drawn];
      const line = document.createElement("tr");
      for (const field of fields) {
        if (!field.visible) continue;
        const cell = document.createElement("td");
        cell.textContent = value(field, film) ?? "";
        line.append(cell);
      }
      if (withLoans) {
        const late = loans[film] !== null && isLate(loans[film]);
        if (late) line.className = "en-retard";
        line.append(loanCell(loans[film], late));
      }
      rows.append(line);
    }
    body.append(rows);
    const left = listed.length - drawn;
    more.hidden = left === 0;
    more.textContent = "Afficher la suite (" + counted(left, "film", "films") + " de plus)";
  }

  function counted(count, singular, plural) {
    return count.toLocaleString("fr-FR") + " " + (count > 1 ? plural : singular);
  }

  function mode() {
    return document.querySelector('input[name="mode"]:checked').value;
  }

  function refresh() {
    const typed = box.value;
    listed = order;
    if (typed !== "") {
      const matcher = matcherOf(patternOf(typed));
      const folds = searched[mode()].folds;
      listed = matcher ? order.filter((film) => folds[film] !== null && matcher.test(folds[film])) : [];
    }
    body.replaceChildren();
    drawn = 0;
    drawMore();
    state.textContent =
      typed === ""
        ? counted(filmCount, "film", "films")
        : listed.length === 0
          ? "Aucun film trouvé"
          : counted(listed.length, "film trouvé", "films trouvés");
  }

  function sortBy(name) {
    order = searched[name].order;
    for (const heading of headings.children)
      heading.setAttribute("aria-sort", heading.dataset.tri === name ? "ascending" : "none");
    refresh();
  }

  fields.forEach((field, index) => {
    if (!field.visible) return;
    const heading = document.createElement("th");
    heading.scope = "col";
    const name = index === data.titre ? "titre" : index === data.duree ? "duree" : "";
    if (name) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = field.nom;
      button.title = "Trier par " + field.nom.toLowerCase();
      button.addEventListener("click", () => sortBy(name));
      heading.dataset.tri = name;
      heading.setAttribute("aria-sort", field.ordre ? "none" : "ascending");
      heading.append(button);
    } else heading.textContent = field.nom;
    headings.append(heading);
  });
  if (withLoans) {
    const heading = document.createElement("th");
    heading.scope = "col";
    heading.textContent = "Prêté à";
    headings.append(heading);
  }

  box.addEventListener("input", refresh);
  for (const choice of document.querySelectorAll('input[name="mode"]')) choice.addEventListener("change", refresh);
  more.addEventListener("click", drawMore);
  // The button sits at the end of the list's box: once it comes into sight, the
  // next rows are drawn, and again while it stays in sight.
  if ("IntersectionObserver" in window) {
    const watch = new IntersectionObserver((entries) => {
      if (!entries.some((entry) => entry.isIntersecting) || more.hidden) return;
      drawMore();
      watch.unobserve(more);
      watch.observe(more);
    });
    watch.observe(more);
  }
  refresh();
})();
