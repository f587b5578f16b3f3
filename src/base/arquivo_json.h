#pragma once
// The one way settings files are read and written. Reading never fails: a missing, unreadable,
// oversized, too deeply nested or broken file gives nothing, and says why. Writing goes whole to
// a temporary file of its own, synced, then renamed over the real file (keeping its permissions)
// so that no reader ever sees half a file; the folder is synced after the rename.
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>
#include <optional>

namespace korva {

using Json = nlohmann::ordered_json;

// Settings files are a few hundred bytes and a level or two deep: anything far beyond is refused
// before it is parsed (a huge file read on every pass, or a nesting deep enough to exhaust the
// stack, must not take the program down).
inline constexpr qint64 TAMANHO_MAXIMO_JSON = 1024 * 1024;
inline constexpr int PROFUNDIDADE_MAXIMA_JSON = 32;

// A settings file that is there but gave nothing. Loaders that never fail still hand this to
// their callers, so that nothing writes over the file unasked and the operator can be told.
struct ArquivoIlegivel {
  QString caminho;
  QString causa;         // in the operator's words ("o conteúdo não é JSON válido")
  QString nome() const;  // the file's name without its folder
  // "O arquivo {nome} não pôde ser lido: {causa}."
  QString mensagem() const;
};

struct LeituraJson {
  bool existe = false;         // there is a file at the path (read or not)
  std::optional<Json> objeto;  // the JSON object it holds
  QString erro;  // why a file that exists gave nothing, in the operator's words; empty otherwise
  QString caminho;
  // The file exists but holds no readable object.
  bool ilegivel() const { return existe && !objeto; }
  std::optional<ArquivoIlegivel> como_ilegivel() const;
};

LeituraJson ler_arquivo_json(const QString& caminho);

// The JSON object in `caminho`, or nothing when the file is missing, unreadable, too large, too
// deep, not JSON or not an object.
std::optional<Json> ler_objeto_json(const QString& caminho);

// The file at `caminho` when it exists but cannot be read as a JSON object; nothing otherwise.
std::optional<ArquivoIlegivel> arquivo_json_ilegivel(const QString& caminho);

// A loader's answer: the record in use (the defaults where the file gave nothing) and, when the
// file exists but could not be read, why.
template <class T>
struct Carregado {
  T dados;
  std::optional<ArquivoIlegivel> ilegivel;
};

// Keeps an unreadable file whole beside itself as "{caminho}.{AAAAMMDD-HHMMSS}.corrompido" before
// anything replaces it. Returns the copy's path, or nothing when it could not be made (a copy of
// that name already exists, or the copy failed): the caller must then write nothing.
std::optional<QString> preservar_arquivo_corrompido(const QString& caminho, const QDateTime& agora);

// Writes `dados` indented by `recuo` spaces, non-ASCII as is. Creates the folder when missing.
// Returns false (and leaves the old file untouched) on any failure.
bool gravar_json_atomico(const QString& caminho, const Json& dados, int recuo = 2);

}  // namespace korva
