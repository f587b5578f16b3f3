#pragma once
// Checking an issued report from what a reader of it has: the verification code printed under the
// QR, or the QR's text. The answer comes from this computer's register of issued documents: every
// registered document's code is recomputed as its issue computed it (number, kind, issuer, issue
// time, samples, press). A pasted QR text is first recomputed from its own fields, so a text whose
// fields were edited shows as such even when its document was issued on another computer.
//
// The issuer part of a code is the company profile of today: a document issued before the trade
// name or the CNPJ changed is not found any more (its code names the old issuer).
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace korva::verificacao_laudo {

// Longer input is refused unread: a QR text has about 300 characters.
inline constexpr qsizetype MAXIMO_CARACTERES = 4000;

enum class Situacao { Autentico, Alterado, NaoEncontrado, NaoReconhecido };

inline const QString TITULO_AUTENTICO = QStringLiteral("AUTÊNTICO");
inline const QString TITULO_ALTERADO = QStringLiteral("ALTERADO");
inline const QString TITULO_NAO_ENCONTRADO = QStringLiteral("NÃO ENCONTRADO NESTE COMPUTADOR");
inline const QString TITULO_NAO_RECONHECIDO = QStringLiteral("TEXTO NÃO RECONHECIDO");

struct Resultado {
  Situacao situacao = Situacao::NaoReconhecido;
  QString titulo;
  QStringList linhas;        // what the operator reads under the title
  QString numero_relatorio;  // of the document found (empty when none)
};

// A code typed with or without its dashes or blanks, in any case: "1A2B-3C4D-5E6F-7A8B"; nothing
// when the text is not 16 hexadecimal digits.
std::optional<QString> ler_codigo(const QString& texto);

// A QR text: "KDX KORVA" on its first line, then "CHAVE=valor" lines (blank lines and the blanks
// around each line ignored). Lines of another shape are kept aside.
struct TextoQr {
  std::vector<std::pair<QString, QString>> campos;  // in the text's order
  QStringList linhas_soltas;                        // lines without "="
  std::optional<QString> valor(const QString& chave) const;
  int ocorrencias(const QString& chave) const;
};
std::optional<TextoQr> ler_texto_qr(const QString& texto);

// The answer for what the operator typed or pasted. Throws the database's errors (sql::ErroBanco)
// when the register cannot be read.
Resultado verificar(const QString& entrada);

}  // namespace korva::verificacao_laudo
