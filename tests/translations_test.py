#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The translation files are current with the windows' sources.

Usage: translations_test.py LUPDATE TEMPLATE TRANSLATION... --plurals ENGLISH -- LUPDATE_ARGUMENTS...

lupdate reads the sources afresh into a file of its own. The committed template must hold exactly
the texts it found, by context, source and comment (a text it lacks is new or changed in the
sources, one it has too many is gone from them), and lupdate must have found nothing to warn of.
Each language's file must hold the same texts, every one translated, with the source's
placeholders and, where the source has one, a keyboard mnemonic. The English file holds exactly
the texts with a count (%n), each with its singular and plural.
"""

import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

PLACEHOLDER = re.compile(r"%(?:L?\d+|n)")


def mnemonics(text):
    """How many characters an '&' marks as a mnemonic; "&&" is a literal '&'."""
    return len(re.findall(r"&\S", text.replace("&&", "")))


def messages(path):
    """The file's messages: (context, source, comment) -> its translation element."""
    found = {}
    for context in ElementTree.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            key = (name, message.findtext("source"), message.findtext("comment") or "")
            found[key] = message.find("translation")
    return found


def describe(key):
    context, source, comment = key
    return f"{context}: {source!r}" + (f" ({comment})" if comment else "")


def compare(keys, expected, file, problems):
    problems += [f"{file}: lacks {describe(key)}" for key in sorted(expected - keys)]
    problems += [f"{file}: has {describe(key)}, which the sources no longer have" for key in sorted(keys - expected)]


def forms(translation):
    """A translation's texts: its numerus forms, or its one text."""
    numerus = translation.findall("numerusform")
    return [form.text or "" for form in numerus] if numerus else [translation.text or ""]


def check_plurals(path, expected, problems):
    counted = {key for key in expected if "%n" in key[1]}
    found = messages(path)
    compare(set(found), counted, path.name, problems)
    for key, translation in sorted(found.items()):
        texts = forms(translation)
        if translation.get("type") or len(texts) != 2 or not all(text.strip() for text in texts):
            problems.append(f"{path.name}: {describe(key)} lacks its singular or plural")
        elif any("%n" not in text for text in texts):
            problems.append(f"{path.name}: {describe(key)} -> {texts!r} loses its count")


def check_translation(path, expected, problems):
    root = ElementTree.parse(path).getroot()
    if not root.get("language"):
        problems.append(f"{path.name}: names no language")
    found = messages(path)
    compare(set(found), expected, path.name, problems)
    for key, translation in sorted(found.items()):
        source = key[1]
        kind = translation.get("type")
        for text in forms(translation):
            if kind or not text.strip():
                problems.append(f"{path.name}: {describe(key)} is {kind or 'empty'}")
                break
            if sorted(PLACEHOLDER.findall(text)) != sorted(PLACEHOLDER.findall(source)):
                problems.append(f"{path.name}: {describe(key)} -> {text!r} has other placeholders")
            if mnemonics(text) != mnemonics(source):
                problems.append(f"{path.name}: {describe(key)} -> {text!r} has another number of mnemonics")


def main(argv):
    split = argv.index("--")
    plurals = argv.index("--plurals")
    lupdate, template, *translations = argv[1:plurals]
    english = Path(argv[plurals + 1])
    arguments = argv[split + 1:]
    problems = []
    with tempfile.TemporaryDirectory() as directory:
        fresh = Path(directory) / "fresh.ts"
        run = subprocess.run([lupdate, *arguments, "-ts", str(fresh)], capture_output=True, text=True, check=False)
        output = run.stdout + run.stderr
        print(output, end="")
        if run.returncode != 0:
            problems.append(f"lupdate exited with {run.returncode}")
        # lupdate's complaints name a source file and line: a tr() it cannot place, say.
        problems += [f"lupdate: {line}" for line in output.splitlines() if re.match(r"^\S+:\d+: ", line)]
        expected = set(messages(fresh))
    if not expected:
        problems.append("lupdate found no texts at all")
    compare(set(messages(template)), expected, Path(template).name, problems)
    for translation in translations:
        check_translation(Path(translation), expected, problems)
    check_plurals(english, expected, problems)
    for problem in problems:
        print(problem)
    if problems:
        print("bring them up to date: cmake --build --preset default --target update_translations, then translate")
        return 1
    print(f"{len(expected)} texts, in the template and translated in {len(translations)} language(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
