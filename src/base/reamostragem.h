#pragma once
// Pictures resized with Lanczos resampling (sharper than bilinear when a large photograph is
// brought down to a card) and cropped to their opaque area. Callers resize once per target size
// and keep the result: one resize of a 4000 x 3000 photograph costs tens of milliseconds.
#include <QImage>
#include <QSize>

namespace korva {

// `imagem` resized to exactly `tamanho` (ARGB32, straight alpha). A null or empty input or size
// gives a null image; the same size gives the picture unchanged.
QImage reamostrar_lanczos(const QImage& imagem, QSize tamanho);

// Cropped to the bounding box of its non-transparent pixels (ARGB32). A fully transparent
// picture keeps its size: there is nothing to crop to.
QImage recortar_area_opaca(const QImage& imagem);

// The size that fits `tamanho` into `limite` keeping its proportions: min(limite / tamanho), or 1
// at most when `ampliar` is false; each side rounded half to even, at least 1 px.
QSize tamanho_ajustado(QSize tamanho, QSize limite, bool ampliar);

}  // namespace korva
