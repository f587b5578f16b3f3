/*
 * Turns raw report values into the text that gets printed or put in a file name, with "-" standing
 * for whatever is missing. The overloads funnel inwards: record values and C strings are reduced
 * to a trimmed QString, numbers to an optional double, and the unit functions append the unit to
 * that result. The file-name functions start from the same cleaned text, so a blank name still
 * yields a usable part. The issuer functions work in sequence: defaults, then the profile laid
 * over them, then the lines to print. Nothing here changes shared state.
 */
#include "reports/laudo_formato.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <cmath>

#include "base/formato.h"
#include "base/numeros.h"

namespace korva::laudo {

QString texto(const QString& valor) {
  const QString t = valor.trimmed();
  return t.isEmpty() ? QStringLiteral("-") : t;
}

QString texto(const std::optional<QString>& valor) {
  return valor ? texto(*valor) : QStringLiteral("-");
}

QString texto(const char* valor) {
  return valor ? texto(QString::fromUtf8(valor)) : QStringLiteral("-");
}

// Strings are unpacked before the fallback because dump() would keep their JSON quotes. Other
// kinds print as JSON text, so 25.5 gives "25.5" with a point, not a comma.
QString texto(const Json& valor) {
  if (valor.is_null()) return QStringLiteral("-");
  if (valor.is_string()) return texto(QString::fromStdString(valor.get<std::string>()));
  return texto(QString::fromStdString(valor.dump()));
}

// The other overloads end here, so the missing and non-finite checks exist once. NaN and infinity
// are caught before formatar_virgula sees them.
QString numero_br(std::optional<double> valor, int casas) {
  if (!valor || !std::isfinite(*valor)) return QStringLiteral("-");
  return formatar_virgula(*valor, casas);
}

// The explicit optional selects the overload above; passing the plain double would call this
// function again without end.
QString numero_br(double valor, int casas) {
  return numero_br(std::optional<double>(valor), casas);
}

QString numero_br(const QString& valor, int casas) { return numero_br(ler_numero(valor), casas); }

QString numero_br(const Json& valor, int casas) { return numero_br(ler_numero(valor), casas); }

namespace {
QString _com_unidade(const QString& numero, const QString& unidade) {
  return numero + QLatin1Char(' ') + unidade;
}
}  // namespace

// Only an empty optional loses its unit. A NaN passes this test, becomes "-" in numero_br and
// prints as "- MPa".
QString valor_unidade(std::optional<double> valor, const QString& unidade, int casas) {
  if (!valor) return QStringLiteral("-");
  return _com_unidade(numero_br(valor, casas), unidade);
}

QString valor_unidade(double valor, const QString& unidade, int casas) {
  return valor_unidade(std::optional<double>(valor), unidade, casas);
}

// Blankness is tested on the text, before parsing, because a failed parse alone could not tell ""
// (gives "-") from "abc" (gives "- MPa").
QString valor_unidade(const QString& valor, const QString& unidade, int casas) {
  if (texto(valor) == QLatin1String("-")) return QStringLiteral("-");
  return _com_unidade(numero_br(valor, casas), unidade);
}

QString valor_unidade(const Json& valor, const QString& unidade, int casas) {
  if (texto(valor) == QLatin1String("-")) return QStringLiteral("-");
  return _com_unidade(numero_br(valor, casas), unidade);
}

namespace {
// Characters a file name never carries: the C0 controls and DEL (Windows refuses them, and a NUL
// would end the name early at the system call) and the bidirectional embeddings, overrides and
// isolates (they make a name display in another order than it has: one ending in U+202E and
// "fdp.exe" reads as "…exe.pdf").
bool _invisivel_no_nome(char16_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}
}  // namespace

QString limpar_nome_arquivo(const QString& nome) {
  static const QRegularExpression proibidos(QStringLiteral(R"([<>:"/\\|?*])"));
  static const QRegularExpression brancos(QStringLiteral(R"(\s+)"));
  QString visivel;
  visivel.reserve(nome.size());
  for (const QChar ch : nome) {
    if (!_invisivel_no_nome(ch.unicode()))
      visivel += ch;
    else if (ch.isSpace())  // a tab or line break still separates words
      visivel += QLatin1Char(' ');
  }
  // Trimming comes before the replacements, so outer blanks do not turn into underscores: " A/1  b
  // " becomes "A_1_b". Empty input becomes "-", so the result is never empty.
  QString t = texto(visivel);
  t.replace(proibidos, QStringLiteral("_"));
  t.replace(brancos, QStringLiteral("_"));
  return t;
}

QString parte_nome_arquivo(const QString& nome) {
  const QString limpo = limpar_nome_arquivo(nome);
  // The longest prefix within both limits, cut between code points (never inside a surrogate
  // pair, so never inside a UTF-8 sequence either).
  qsizetype corte = 0, pontos = 0, bytes = 0;
  while (corte < limpo.size()) {
    const bool par = limpo[corte].isHighSurrogate() && corte + 1 < limpo.size() &&
                     limpo[corte + 1].isLowSurrogate();
    const char32_t c = par ? QChar::surrogateToUcs4(limpo[corte], limpo[corte + 1])
                           : char32_t(limpo[corte].unicode());
    const int tamanho = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // Whichever limit is reached first stops the loop. Eighty ASCII letters hit the character
    // limit at 80 bytes, while three-byte characters stop at 53 (159 bytes), since a 54th would
    // need 162.
    if (pontos + 1 > LIMITE_PARTE_NOME_CARACTERES || bytes + tamanho > LIMITE_PARTE_NOME_BYTES)
      break;
    ++pontos;
    bytes += tamanho;
    corte += par ? 2 : 1;
  }
  if (corte == limpo.size()) return limpo;
  // Back to the last boundary between whole characters as a reader sees them (an accent typed
  // as a combining mark stays with its letter), unless that leaves nothing.
  QTextBoundaryFinder limites(QTextBoundaryFinder::Grapheme, limpo);
  // The finder counts in UTF-16 units, as corte does, so the two positions can be compared
  // directly.
  limites.setPosition(corte);
  if (!limites.isAtBoundary()) {
    const qsizetype anterior = limites.toPreviousBoundary();
    if (anterior > 0) corte = anterior;
  }
  return limpo.left(corte);
}

// Seconds are dropped, not rounded. A time with a UTC offset keeps its own clock time and is not
// converted to local time.
QString formatar_emissao(const QString& valor_iso) {
  const QString t = valor_iso.trimmed();
  QDateTime quando = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!quando.isValid()) {
    // A date alone reads as its midnight.
    const QDate dia = QDate::fromString(t, Qt::ISODate);
    if (dia.isValid()) quando = dia.startOfDay();
  }
  if (!quando.isValid()) return texto(valor_iso);
  return quando.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

Json dados_emissor_padrao() {
  Json d = Json::object();
  d["nome_fantasia"] = "KDX Zezadodid";
  d["razao_social"] = "KDX Zezadodid";
  for (const char* chave : {"cnpj", "telefone", "email", "endereco", "cidade", "uf", "responsavel",
                            "cargo", "registro_profissional", "logo_path"})
    d[chave] = "";
  return d;
}

Json montar_dados_emissor(const std::optional<Json>& perfil_configurado,
                          const QString& logo_absoluto, const QString& assinatura_absoluto) {
  Json d = dados_emissor_padrao();
  if (!perfil_configurado || !perfil_configurado->is_object()) return d;
  // A profile key replaces the default even when its value is blank or null; the readers below
  // cope with both. The image paths are written afterwards, so a profile key of the same name
  // cannot override them.
  for (const auto& [chave, valor] : perfil_configurado->items()) d[chave] = valor;
  d["logo_absoluto"] = logo_absoluto.toStdString();
  d["assinatura_absoluto"] = assinatura_absoluto.toStdString();
  return d;
}

namespace {
// The field's trimmed text, or empty when it is blank, null or missing.
QString _campo(const Json& dados, const char* chave) {
  // Checked first because at() throws when the key is missing.
  if (!dados.is_object() || !dados.contains(chave)) return {};
  const Json& v = dados.at(chave);
  if (v.is_null()) return {};
  return (v.is_string() ? QString::fromStdString(v.get<std::string>())
                        : QString::fromStdString(v.dump()))
      .trimmed();
}
}  // namespace

QStringList montar_linhas_emissor(const Json& dados) {
  const Json nome =
      dados.is_object() && dados.contains("nome_fantasia") ? dados.at("nome_fantasia") : Json();
  // The trade name line is always present, as "-" if need be, so the list is never empty.
  QStringList linhas{texto(nome)};

  QStringList partes;
  if (const QString cnpj = _campo(dados, "cnpj"); !cnpj.isEmpty())
    partes << QStringLiteral("CNPJ: ") + cnpj;
  if (const QString cidade = _campo(dados, "cidade"); !cidade.isEmpty()) {
    // The state is read only next to a city: city and state give "Cidade/UF", a city alone stands
    // by itself, and a state without a city is not printed.
    const QString uf = _campo(dados, "uf");
    partes << (uf.isEmpty() ? cidade : cidade + QLatin1Char('/') + uf);
  }
  if (!partes.isEmpty()) linhas << partes.join(QStringLiteral(" - "));

  partes.clear();
  for (const char* chave : {"telefone", "email"})
    if (const QString v = _campo(dados, chave); !v.isEmpty()) partes << v;
  if (!partes.isEmpty()) linhas << partes.join(QStringLiteral(" - "));

  if (const QString endereco = _campo(dados, "endereco"); !endereco.isEmpty()) linhas << endereco;
  return linhas;
}

QStringList fingerprint_equipamento(const std::optional<Json>& dados) {
  QStringList partes;
  for (const char* chave : {"fabricante", "modelo", "capacidade_tf", "numero_serie",
                            "certificado_calibracao_numero", "certificado_calibracao_data",
                            "certificado_calibracao_validade", "laboratorio_calibracao"}) {
    // A missing field still takes its place as "-". This keeps the list at eight entries in a
    // fixed order, so two lists can be compared position by position. Missing, null and blank
    // fields count as equal.
    const bool tem = dados && dados->is_object() && dados->contains(chave);
    partes << (tem ? texto(dados->at(chave)) : QStringLiteral("-"));
  }
  return partes;
}

}  // namespace korva::laudo
