// A source for the catalog check's own tests (never compiled): the texts it asks for.
void Speak(Lang lang, int n) {
  Print(Tr(lang, "a translated text"));
  Print(TrFormat(lang, "an untranslated text about {name}", fmt::arg("name", "x")));
  Print(TrPluralFormat(lang, n, "{count} text", "{count} texts", fmt::arg("count", n)));
}
