#pragma once
// A push button with rounded corners, drawn by hand so it looks the same on every system. It is a
// real QAbstractButton: focus, Return/space, accessibility and test tools treat it as a button and
// its caption is text(). The face is painted on a transparent background so the corners blend into
// whatever the button sits on, 3 px inside the widget's edge: that margin holds the focus ring.
// Each state looks different: hovered lightens the face, pressed darkens it, focused adds the
// ring, disabled drops the fill (an outline with a dimmed, still readable caption).
#include <QAbstractButton>
#include <QColor>
#include <QFontMetrics>
#include <QSize>
#include <functional>
#include <optional>

#include "base/paleta.h"

namespace korva {

class BotaoArredondado : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QColor bg READ bg WRITE setBg)
  Q_PROPERTY(QColor fg READ fg WRITE setFg)
  Q_PROPERTY(QColor activebackground READ activeBackground WRITE setActiveBackground)
  Q_PROPERTY(QColor activeforeground READ activeForeground WRITE setActiveForeground)
  Q_PROPERTY(QColor disabledforeground READ disabledForeground WRITE setDisabledForeground)
  Q_PROPERTY(QColor disabledbackground READ disabledBackground WRITE setDisabledBackground)
  Q_PROPERTY(int padx READ padx WRITE setPadx)
  Q_PROPERTY(int pady READ pady WRITE setPady)
  Q_PROPERTY(int radius READ radius WRITE setRadius)
  Q_PROPERTY(QString anchor READ anchor WRITE setAnchor)

 public:
  explicit BotaoArredondado(QWidget* parent = nullptr);
  BotaoArredondado(const QString& texto, QWidget* parent = nullptr,
                   std::function<void()> comando = {});

  // The action run by a click, Return/space or invoke(). Also reachable through clicked().
  void setCommand(std::function<void()> comando);
  bool temCommand() const { return static_cast<bool>(comando_); }
  // Runs the action (and emits clicked) only while enabled. Returns whether it ran.
  bool invoke();

  QColor bg() const { return bg_; }
  QColor fg() const { return fg_; }
  QColor activeBackground() const { return active_bg_; }
  // Follows the caption colour until set on its own.
  QColor activeForeground() const { return active_fg_.value_or(fg_); }
  QColor disabledForeground() const { return disabled_fg_; }
  QColor disabledBackground() const { return disabled_bg_; }
  int padx() const { return padx_; }
  int pady() const { return pady_; }
  int radius() const { return radius_; }
  QString anchor() const { return anchor_; }
  // Requested width in characters / height in lines; empty sizes the button to its caption.
  std::optional<int> larguraCaracteres() const { return largura_; }
  std::optional<int> alturaLinhas() const { return altura_; }

  void setBg(const QColor& c);
  void setFg(const QColor& c);
  void setActiveBackground(const QColor& c);
  void setActiveForeground(const QColor& c);
  void setDisabledForeground(const QColor& c);
  void setDisabledBackground(const QColor& c);
  void setPadx(int px);
  void setPady(int px);
  void setRadius(int px);
  // "w", "nw", "sw" left; "e", "ne", "se" right; anything else centred.
  void setAnchor(const QString& anchor);
  void setLarguraCaracteres(std::optional<int> caracteres);
  void setAlturaLinhas(std::optional<int> linhas);
  // Pointer shape while enabled (the arrow is used while disabled).
  void setCursorHabilitado(Qt::CursorShape forma);

  bool hovered() const { return hover_; }
  // The colours the face is painted with right now (state order: disabled, pressed, hovered,
  // normal). A disabled face is transparent by default: the caption then sits on the parent.
  QColor corFaceAtual() const;
  QColor corTextoAtual() const;
  // Pressed: the face darkened, so it differs from both the hovered and the resting face.
  QColor corFacePressionada() const;
  // While focused: a 2 px ring around the face, 1 px away from it. Where the face is too close to
  // the ring's colour to show the ring against it (the yellow button), a second ring in the
  // caption colour is drawn just inside the face; empty otherwise.
  static QColor corAnelFoco();
  std::optional<QColor> corAnelInterno() const;
  // Inset of the face from the widget's edge, room for the focus ring.
  static constexpr int MARGEM_FOCO = 3;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The requested size from the caption's measured width `tw` and the font's line height `lh`.
  static QSize tamanho_pedido(int tw, int lh, int padx, int pady, std::optional<int> largura,
                              std::optional<int> altura);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void atualizar_cursor();
  void mudou_tamanho();

  std::function<void()> comando_;
  QColor bg_{"#18202A"};
  QColor fg_{"#F4F5F7"};
  QColor active_bg_{"#313A45"};
  std::optional<QColor> active_fg_;
  QColor disabled_fg_{COR_TEXTO_DESABILITADO};
  QColor disabled_bg_{Qt::transparent};
  int padx_ = 12;
  int pady_ = 9;
  int radius_ = 9;
  QString anchor_ = QStringLiteral("center");
  std::optional<int> largura_;
  std::optional<int> altura_;
  Qt::CursorShape cursor_habilitado_ = Qt::PointingHandCursor;
  bool hover_ = false;
  bool cancelado_ = false;          // the press was dragged out: nothing runs until the next press
  bool foco_ao_desativar_ = false;  // had the focus when its window lost activation
};

}  // namespace korva
