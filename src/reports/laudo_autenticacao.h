#pragma once
// The authentication of a report: a verification code that fingerprints the document's identity
// (anyone with the same inputs gets the same code; it is not a protection), the QR text that
// carries it, and the QR code as a module matrix drawn with vector rectangles.
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "base/arquivo_json.h"

class QPainter;

namespace korva::laudo {

struct CodigoVerificacao {
  QString codigo;  // XXXX-XXXX-XXXX-XXXX: the first 16 digits of the digest
  QString hash;    // the SHA-256 digest in 64 upper-case hexadecimal digits
};

// The identity of one issued document.
struct IdentidadeDocumento {
  QString numero_relatorio;  // REL-2026-000042
  QString criado_em;         // first registration, ISO text exactly as stored
  QString tipo_relatorio;    // "INDIVIDUAL" or "CONJUNTO"
  QStringList amostras;      // the sample numbers of the document, in order
};

// SHA-256 over the "|"-joined report number, type, issuer trade name and CNPJ, registration time,
// non-blank sample numbers (joined by ","), equipment model and serial, each through `texto`.
CodigoVerificacao gerar_codigo_verificacao(const IdentidadeDocumento& documento,
                                           const Json& emissor,
                                           const std::optional<Json>& equipamento);

// The eleven lines of the QR text, joined by line feeds (none at the end).
QString montar_payload_qr(const IdentidadeDocumento& documento, const Json& emissor,
                          const std::optional<Json>& equipamento, const CodigoVerificacao& codigo);

// A QR code: `tamanho` x `tamanho` modules, row by row, true for dark.
struct MatrizQr {
  int tamanho = 0;
  std::vector<bool> modulos;
  bool escuro(int x, int y) const {
    return x >= 0 && y >= 0 && x < tamanho && y < tamanho &&
           modulos[static_cast<std::size_t>(y) * tamanho + x];
  }
};

// The QR code of `payload` (UTF-8 bytes) at error correction M, raised when the symbol has room;
// at L when M cannot hold it; nothing when even that is too long for a QR code.
std::optional<MatrizQr> gerar_matriz_qr(const QString& payload);

// Paints the dark modules as filled black rectangles, the symbol plus `zona_silenciosa` blank
// modules on each side scaled to fill `destino` exactly (the blank border is painted white).
void desenhar_qr(QPainter& pintor, const MatrizQr& matriz, const QRectF& destino,
                 int zona_silenciosa = 4);

// The matrix as a picture: `escala` pixels per module and a white border of `zona_silenciosa`
// modules; for previews and for reading the code back.
QImage imagem_qr(const MatrizQr& matriz, int escala = 8, int zona_silenciosa = 4);

}  // namespace korva::laudo
