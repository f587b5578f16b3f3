#pragma once
// Texts of the PDF reports: every value a report shows passes through these, so that a missing
// value is "-" everywhere and numbers use the decimal comma with the C library's rounding.
#include <QString>
#include <QStringList>
#include <optional>

#include "base/arquivo_json.h"

namespace korva::laudo {

// "-" for nothing or blank text, otherwise the trimmed text. A record value (JSON) that is a
// number is written as the record holds it; null is nothing.
QString texto(const QString& valor);
QString texto(const std::optional<QString>& valor);
QString texto(const char* valor);
QString texto(const Json& valor);

// The number with exactly `casas` decimals and a decimal comma, no thousands separator
// (12345,68); "-" for nothing, infinite values or text that is not a number.
QString numero_br(std::optional<double> valor, int casas = 2);
QString numero_br(double valor, int casas = 2);
QString numero_br(const QString& valor, int casas = 2);
QString numero_br(const Json& valor, int casas = 2);

// "25,37 MPa"; "-" when the value is blank, "- MPa" when it is there but not a number.
QString valor_unidade(std::optional<double> valor, const QString& unidade, int casas = 2);
QString valor_unidade(double valor, const QString& unidade, int casas = 2);
QString valor_unidade(const QString& valor, const QString& unidade, int casas = 2);
QString valor_unidade(const Json& valor, const QString& unidade, int casas = 2);

// A file-name part: the characters Windows refuses become "_", and so does every run of blanks;
// control characters and bidirectional controls are dropped (a tab or line break counts as a
// blank).
QString limpar_nome_arquivo(const QString& nome);

// What a typed text may take of a report's file name: at most this many characters and UTF-8
// bytes, so that the number, the kind and ".pdf" around it stay far below the 255 bytes (or
// UTF-16 units) a file name may have.
inline constexpr int LIMITE_PARTE_NOME_CARACTERES = 80;
inline constexpr int LIMITE_PARTE_NOME_BYTES = 160;
// `limpar_nome_arquivo`, cut to those limits on a character boundary.
QString parte_nome_arquivo(const QString& nome);

// An ISO 8601 date-time as dd/mm/yyyy HH:MM; anything unreadable as `texto` gives it.
QString formatar_emissao(const QString& valor_iso);

// The issuer when no company profile is configured.
Json dados_emissor_padrao();
// The issuer: the defaults overlaid with every key of a configured profile plus the resolved
// image paths; the defaults alone (no logo, no signature) without a configured profile.
Json montar_dados_emissor(const std::optional<Json>& perfil_configurado,
                          const QString& logo_absoluto = {},
                          const QString& assinatura_absoluto = {});
// The issuer lines under the logo: trade name; CNPJ and city; phone and e-mail; address. The
// last three only when they have something to say.
QStringList montar_linhas_emissor(const Json& dados);

// The eight texts that tell one press and calibration from another; equal lists, same equipment.
QStringList fingerprint_equipamento(const std::optional<Json>& dados);

}  // namespace korva::laudo
