#include "base/reamostragem.h"

#include <Magick++.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace korva {

namespace {

void iniciar_magick() {
  static std::once_flag feito;
  std::call_once(feito, [] {
    Magick::InitializeMagick(nullptr);
    // The UI thread resizes small pictures once per size: a pool of threads would only wake
    // cores the run needs.
    Magick::ResourceLimits::thread(1);
  });
}

}  // namespace

QImage reamostrar_lanczos(const QImage& imagem, QSize tamanho) {
  if (imagem.isNull() || tamanho.isEmpty()) return {};
  QImage origem = imagem.convertToFormat(QImage::Format_ARGB32);
  if (origem.size() == tamanho) return origem;
  iniciar_magick();
  try {
    // ARGB32 is B, G, R, A in memory on the little-endian machines the program runs on.
    const QImage contigua = origem.bytesPerLine() == origem.width() * 4 ? origem : origem.copy();
    Magick::Image m(static_cast<size_t>(contigua.width()), static_cast<size_t>(contigua.height()),
                    "BGRA", Magick::CharPixel, contigua.constBits());
    m.filterType(Magick::LanczosFilter);
    Magick::Geometry g(static_cast<size_t>(tamanho.width()), static_cast<size_t>(tamanho.height()));
    g.aspect(true);  // exactly this size: the caller has already kept the proportions
    m.resize(g);
    QImage saida(tamanho, QImage::Format_ARGB32);
    m.write(0, 0, static_cast<size_t>(tamanho.width()), static_cast<size_t>(tamanho.height()),
            "BGRA", Magick::CharPixel, saida.bits());
    if (saida.bytesPerLine() != saida.width() * 4) return {};
    return saida;
  } catch (const std::exception&) {
    // The library refused the picture: a smooth scale still shows it.
    return origem.scaled(tamanho, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
}

QImage recortar_area_opaca(const QImage& imagem) {
  if (imagem.isNull()) return {};
  QImage img = imagem.convertToFormat(QImage::Format_ARGB32);
  int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < img.height(); ++y) {
    const auto* linha = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (qAlpha(linha[x]) == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 >= 0) img = img.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  return img;
}

QSize tamanho_ajustado(QSize tamanho, QSize limite, bool ampliar) {
  if (tamanho.isEmpty() || limite.isEmpty()) return {};
  double fator = std::min(double(limite.width()) / tamanho.width(),
                          double(limite.height()) / tamanho.height());
  if (!ampliar) fator = std::min(fator, 1.0);
  return {std::max(1, int(std::nearbyint(tamanho.width() * fator))),
          std::max(1, int(std::nearbyint(tamanho.height() * fator)))};
}

}  // namespace korva
