// A source for the catalog check's own tests (never compiled): a msgid in a variable.
void Speak(Lang lang, const char* text) {
  Print(Tr(lang, "a translated text"));
  Print(Tr(lang, text));
}
