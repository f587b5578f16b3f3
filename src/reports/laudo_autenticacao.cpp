/*
 * Derives a verification code from a report's identifying data and presents it as a QR symbol. The
 * same document, issuer and equipment values feed both a SHA-256 digest, whose first digits become
 * the short code, and a line-by-line text that carries the code and the full hash. That text is
 * encoded into a square matrix of modules, which is painted either straight onto a caller's
 * painter or into a raster image through the same drawing routine. The code must be generated
 * before the payload, and the payload before the matrix.
 */
#include "reports/laudo_autenticacao.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPainter>
#include <algorithm>
#include <qrcodegen.hpp>

#include "reports/laudo_formato.h"

namespace korva::laudo {

namespace {

// A record that is not an object, or lacks the key, yields "-", so `at` is reached only for a key
// that exists.
QString _campo(const Json& registro, const char* chave) {
  if (!registro.is_object() || !registro.contains(chave)) return QStringLiteral("-");
  return texto(registro.at(chave));
}

QString _campo(const std::optional<Json>& registro, const char* chave) {
  return registro ? _campo(*registro, chave) : QStringLiteral("-");
}

// The sample numbers that say something, in the document's order.
QStringList _amostras_informadas(const QStringList& amostras) {
  QStringList lista;
  for (const QString& a : amostras)
    if (const QString t = texto(a); t != QLatin1String("-")) lista << t;
  return lista;
}

}  // namespace

CodigoVerificacao gerar_codigo_verificacao(const IdentidadeDocumento& documento,
                                           const Json& emissor,
                                           const std::optional<Json>& equipamento) {
  // The order of the parts, the "|" separator and the "-" placeholders all enter the digest:
  // changing any of them changes the code of documents already issued. Without equipment the text
  // ends in "|-|-", so the fields keep their positions.
  const QStringList partes{texto(documento.numero_relatorio),
                           texto(documento.tipo_relatorio),
                           _campo(emissor, "nome_fantasia"),
                           _campo(emissor, "cnpj"),
                           texto(documento.criado_em),
                           _amostras_informadas(documento.amostras).join(QLatin1Char(',')),
                           _campo(equipamento, "modelo"),
                           _campo(equipamento, "numero_serie")};
  const QByteArray digest =
      QCryptographicHash::hash(partes.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Sha256);
  CodigoVerificacao c;
  c.hash = QString::fromLatin1(digest.toHex()).toUpper();
  // The first 16 of the 64 hex digits in groups of four: a hash starting 0123456789ABCDEF gives
  // 0123-4567-89AB-CDEF.
  c.codigo =
      QStringList{c.hash.mid(0, 4), c.hash.mid(4, 4), c.hash.mid(8, 4), c.hash.mid(12, 4)}.join(
          QLatin1Char('-'));
  return c;
}

QString montar_payload_qr(const IdentidadeDocumento& documento, const Json& emissor,
                          const std::optional<Json>& equipamento, const CodigoVerificacao& codigo) {
  const QStringList amostras = _amostras_informadas(documento.amostras);
  // Not the text that was hashed: here the issue date is formatted and an empty sample list
  // becomes "-", while the digest takes the date unformatted and an empty string for no samples.
  const QStringList linhas{
      QStringLiteral("KDX KORVA"),
      QStringLiteral("RELATORIO=") + texto(documento.numero_relatorio),
      QStringLiteral("TIPO=") + texto(documento.tipo_relatorio),
      QStringLiteral("EMISSAO=") + texto(formatar_emissao(documento.criado_em)),
      QStringLiteral("EMPRESA=") + _campo(emissor, "nome_fantasia"),
      QStringLiteral("CNPJ=") + _campo(emissor, "cnpj"),
      QStringLiteral("AMOSTRAS=") +
          (amostras.isEmpty() ? QStringLiteral("-") : amostras.join(QLatin1Char(','))),
      QStringLiteral("EQUIPAMENTO=") + _campo(equipamento, "modelo"),
      QStringLiteral("SERIE=") + _campo(equipamento, "numero_serie"),
      QStringLiteral("CODIGO=") + texto(codigo.codigo),
      QStringLiteral("HASH=") + texto(codigo.hash)};
  return linhas.join(QLatin1Char('\n'));
}

std::optional<MatrizQr> gerar_matriz_qr(const QString& payload) {
  const QByteArray bytes = payload.toUtf8();
  const bool so_ascii = std::all_of(bytes.begin(), bytes.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::vector<qrcodegen::QrSegment> segmentos;
  // Readers guess the character set of byte data; accented texts need it stated as UTF-8.
  if (!so_ascii) segmentos.push_back(qrcodegen::QrSegment::makeEci(26));
  segmentos.push_back(
      qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
  // MEDIUM error correction is tried first; LOW leaves more room for data, so it serves payloads
  // too long for MEDIUM. When neither fits, the result is empty and the caller must handle it.
  for (const auto nivel : {qrcodegen::QrCode::Ecc::MEDIUM, qrcodegen::QrCode::Ecc::LOW}) {
    try {
      const auto qr = qrcodegen::QrCode::encodeSegments(segmentos, nivel);
      MatrizQr m;
      m.tamanho = qr.getSize();
      // Modules are stored row by row, at y * size + x.
      m.modulos.resize(static_cast<std::size_t>(m.tamanho) * m.tamanho);
      for (int y = 0; y < m.tamanho; ++y)
        for (int x = 0; x < m.tamanho; ++x)
          m.modulos[static_cast<std::size_t>(y) * m.tamanho + x] = qr.getModule(x, y);
      return m;
    } catch (const qrcodegen::data_too_long&) {
    }
  }
  return std::nullopt;
}

void desenhar_qr(QPainter& pintor, const MatrizQr& matriz, const QRectF& destino,
                 int zona_silenciosa) {
  if (matriz.tamanho <= 0 || destino.isEmpty()) return;
  const int borda = std::max(0, zona_silenciosa);
  // The quiet zone counts on both sides: 21 modules with a zone of 4 make 29 units, so in a
  // 58-wide target each is 2 wide and a dark run over columns 0 to 6 starts at 8 and is 14 wide.
  const int total = matriz.tamanho + 2 * borda;
  const double lx = destino.width() / total;
  const double ly = destino.height() / total;
  pintor.save();
  // With a pen, `drawRect` would also stroke an outline and thicken the dark runs.
  pintor.setPen(Qt::NoPen);
  pintor.fillRect(destino, Qt::white);
  pintor.setBrush(Qt::black);
  // One rectangle per horizontal run of dark modules: fewer PDF objects, no hairline seams.
  for (int y = 0; y < matriz.tamanho; ++y) {
    int x = 0;
    while (x < matriz.tamanho) {
      if (!matriz.escuro(x, y)) {
        ++x;
        continue;
      }
      const int inicio = x;
      while (x < matriz.tamanho && matriz.escuro(x, y)) ++x;
      pintor.drawRect(QRectF(destino.left() + (inicio + borda) * lx,
                             destino.top() + (y + borda) * ly, (x - inicio) * lx, ly));
    }
  }
  pintor.restore();
}

QImage imagem_qr(const MatrizQr& matriz, int escala, int zona_silenciosa) {
  const int e = std::max(1, escala);
  // Whole pixels per module keep the edges sharp: 21 modules, a zone of 4 and a scale of 4 give
  // 116 pixels a side. The zone is clamped as in `desenhar_qr`, so both agree on the unit count.
  const int lado = (matriz.tamanho + 2 * std::max(0, zona_silenciosa)) * e;
  QImage img(lado, lado, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter pintor(&img);
  desenhar_qr(pintor, matriz, QRectF(0, 0, lado, lado), zona_silenciosa);
  return img;
}

}  // namespace korva::laudo
