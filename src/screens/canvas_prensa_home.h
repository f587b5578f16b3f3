#pragma once
// The home's press picture: the model's photograph over a soft halo and floor shadow, with a
// status lamp that pulses, drawn as a "2.5D" view. The picture is resampled once per canvas size
// and kept; a frame only paints what is kept. The animation ticks only while the canvas is shown:
// leaving the home stops its timer, coming back starts it again.
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace korva {

class CanvasPrensaHome : public QWidget {
  Q_OBJECT
 public:
  static constexpr int INTERVALO_ANIMACAO_MS = 150;
  static constexpr int ALTURA = 260;

  explicit CanvasPrensaHome(QWidget* parent = nullptr);

  // The picture (already cropped to its opaque area), or a null image for none.
  void definir_imagem(const QImage& imagem);
  bool tem_imagem() const { return !base_.isNull(); }
  void definir_online(bool online);
  bool online() const { return online_; }

  // Starts the ticks (no-op when already running); they run only while the canvas is shown.
  void iniciar_animacao();
  bool animacao_ativa() const { return timer_.isActive(); }
  long long quadro() const { return quadro_; }
  // One tick: the next frame, painted.
  void avancar_quadro();

  // Paints one frame of a canvas of `tamanho` (at least 160 x 120).
  void desenhar(QPainter& p, QSize tamanho);
  // The picture at the size a canvas of `tamanho` shows it: resampled on the first call for a
  // size, then reused.
  const QPixmap& imagem_escalada(QSize tamanho);
  int reamostragens() const { return reamostragens_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  QImage base_;
  QPixmap escalada_;
  QSize tamanho_escalada_;
  int reamostragens_ = 0;
  bool online_ = false;
  bool animar_ = false;  // asked to animate: ticks whenever shown
  long long quadro_ = 0;
  QTimer timer_;
};

}  // namespace korva
