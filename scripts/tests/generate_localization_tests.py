#!/usr/bin/env python3
"""generate_localization.py: the committed files are what it writes, every language carries every
key, and a table with a missing or untranslated text is refused."""

import pathlib
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
import generate_localization as generator  # noqa: E402

ALL = {"en": "Memory", "de": "Arbeitsspeicher", "es-AR": "Memoria", "ja": "メモリ", "pt-BR": "Memória",
       "ru": "Память", "zh-TW": "記憶體", "zh": "内存"}


def entries(path):
    return [(entry.get("name"), entry.text, entry.get("translatable")) for entry in ElementTree.parse(path).getroot()]


class Generator(unittest.TestCase):
    def test_committed_files_are_the_generated_ones(self):
        committed = generator.DATA
        with tempfile.TemporaryDirectory() as folder:
            generator.DATA = pathlib.Path(folder)
            try:
                generator.main()
            finally:
                generator.DATA = committed
            for language in generator.LANGUAGES:
                name = f"strings_{language}.xml"
                self.assertEqual((pathlib.Path(folder) / name).read_text(encoding="utf-8"),
                                 (committed / name).read_text(encoding="utf-8"), f"{name}: run the generator")

    def test_every_language_has_the_keys_of_english_in_its_order(self):
        english = [key for key, _text, _mark in entries(generator.DATA / "strings_en.xml")]
        for language in generator.LANGUAGES:
            with self.subTest(language=language):
                keys = [key for key, _text, _mark in entries(generator.DATA / f"strings_{language}.xml")]
                self.assertEqual(keys, english)

    def test_only_marked_texts_read_as_english(self):
        english = {key: text for key, text, _mark in entries(generator.DATA / "strings_en.xml")}
        for language in ["de", "ja"]:
            for key, text, mark in entries(generator.DATA / f"strings_{language}.xml"):
                if text == english[key]:
                    self.assertEqual(mark, "false", f"{language} {key}: {text}")

    def test_refused_tables(self):
        one_missing = dict(ALL)
        del one_missing["ja"]
        kept_translated = {"en": "Select", "de": "Auswählen"}
        cases = [
            ("a language left out", {"memory": one_missing}, (), "memory: no text in ja"),
            ("no English", {"memory": {k: v for k, v in ALL.items() if k != "en"}}, (), "needs English"),
            ("an unknown language", {"memory": dict(ALL, fr="Mémoire")}, (), "known languages only"),
            ("a language given twice", {"memory": ALL}, ({"memory": {"ja": "メモリー"}},), "texts given twice"),
            ("a kept text translated", {"Select": kept_translated}, (), "kept in English"),
        ]
        for name, table, more, message in cases:
            with self.subTest(name), self.assertRaises(SystemExit) as refused:
                generator.by_language(table, *more)
            self.assertIn(message, str(refused.exception))

    def test_joins_the_languages_of_two_tables(self):
        rows = generator.by_language({"memory": {"en": "Memory", "de": "Arbeitsspeicher"}},
                                     {"memory": {k: v for k, v in ALL.items() if k not in ("en", "de")}})
        self.assertEqual(rows["memory"], [ALL[language] for language in generator.LANGUAGES])

    def test_an_english_text_in_another_language_is_refused_unless_listed(self):
        untranslated = [ALL["en"] if language == "ja" else ALL[language] for language in generator.LANGUAGES]
        with self.assertRaises(SystemExit) as refused:
            generator.check_same_as_english({"memory": untranslated}, set())
        self.assertIn("memory: the ja text is the English one", str(refused.exception))
        listed = [("OK" if language in ("en", "ja") else "Aceptar") for language in generator.LANGUAGES]
        generator.check_same_as_english({"OK": listed}, set())


if __name__ == "__main__":
    unittest.main()
