/*
 * Takes a typed code or pasted QR text, passes it unchanged to the verification module and shows
 * the verdict in a coloured box. The VERIFICAR button and the Enter key, caught by an event filter
 * on the entry, both end in verificar(). The result's situation picks one colour that the title
 * and the box's border share, while its title and lines are shown as they come. The answer box
 * stays hidden until the first check succeeds.
 */
#include "screens/dialogo_verificar_laudo.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "base/paleta.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/geometria_janela.h"
#include "widgets/rotulos.h"

namespace korva {

namespace vl = verificacao_laudo;

namespace {

const QString TITULO = QStringLiteral("Verificar laudo");

QLabel* texto_simples(QWidget* pai, const QString& texto, const QFont& f, const char* cor) {
  QLabel* l = rotulo(pai, texto, f, QString::fromLatin1(cor));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  return l;
}

// The answer's box: the card colour with a rounded border in the answer's colour. Painted, not
// styled, so the labels inside keep the colours they are given.
class CaixaResposta : public QFrame {
 public:
  explicit CaixaResposta(QWidget* pai) : QFrame(pai) {}
  // Painting reads borda_ only when Qt next repaints the frame, so update() is needed for a new
  // colour to appear.
  void definir_borda(const QString& cor) {
    borda_ = QColor(cor);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(borda_, 2));
    p.setBrush(QColor(COR_CARD));
    // The 2-pixel pen is centred on the outline, so half of it falls outside. Pulling each side in
    // by 1 keeps it whole: a 100 by 50 frame draws its outline at 98 by 48, and the stroke ends
    // exactly at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }

 private:
  QColor borda_{COR_BORDA};
};

}  // namespace

// Has no default label, so compilers that check enum switches can point out a new situation not
// handled here. NaoReconhecido, like any value outside the cases, ends in yellow.
const char* DialogoVerificarLaudo::cor_situacao(vl::Situacao situacao) {
  switch (situacao) {
    case vl::Situacao::Autentico:
      return COR_VERDE;
    case vl::Situacao::Alterado:
      return COR_VERMELHO;
    case vl::Situacao::NaoEncontrado:
      return COR_LARANJA;
    case vl::Situacao::NaoReconhecido:
      break;
  }
  return COR_AMARELO;
}

DialogoVerificarLaudo::DialogoVerificarLaudo(QWidget* pai) : QDialog(pai) {
  setWindowTitle(QStringLiteral("KDX Korva · Verificar laudo"));
  setModal(true);
  preencher_fundo(this, COR_FUNDO);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(22, 18, 22, 18);
  v->setSpacing(10);

  v->addWidget(
      texto_simples(this, QStringLiteral("VERIFICAR LAUDO"), fonte(14, true), COR_AMARELO));
  v->addWidget(texto_simples(
      this,
      QStringLiteral("Digite o código de verificação impresso no relatório (com ou sem traços) "
                     "ou cole o texto lido do QR. A resposta vem do registro de relatórios "
                     "emitidos neste computador."),
      fonte(9), COR_TEXTO_SECUNDARIO));

  entrada_ = new QPlainTextEdit(this);
  entrada_->setObjectName(QStringLiteral("entrada_verificacao"));
  entrada_->setAccessibleName(QStringLiteral("Código de verificação ou texto do QR"));
  entrada_->setPlaceholderText(QStringLiteral("Ex.: 1A2B-3C4D-5E6F-7A8B"));
  entrada_->setFont(fonte(10));
  // Tab leaves the entry for the buttons; Enter checks, Shift+Enter starts a new line.
  entrada_->setTabChangesFocus(true);
  entrada_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px "
                                         "solid %3; border-radius: 8px; padding: 6px; }"
                                         "QPlainTextEdit:focus { border: 1px solid %4; }")
                              .arg(COR_INPUT, COR_TEXTO, COR_INPUT_BORDA, COR_AMARELO));
  entrada_->setMinimumHeight(90);
  // The text edit would handle Enter itself by inserting a line; the filter sees its key presses
  // first.
  entrada_->installEventFilter(this);
  v->addWidget(entrada_, 1);

  auto* botoes = new QHBoxLayout;
  botoes->setSpacing(10);
  botoes->addStretch(1);
  verificar_ = botao_korva(
      this, QStringLiteral("VERIFICAR"), [this] { verificar(); }, true, 12);
  fechar_ = botao_korva(
      this, QStringLiteral("FECHAR"), [this] { reject(); }, false, 10);
  botoes->addWidget(verificar_);
  botoes->addWidget(fechar_);
  v->addLayout(botoes);

  caixa_resposta_ = new CaixaResposta(this);
  caixa_resposta_->setObjectName(QStringLiteral("resposta_verificacao"));
  auto* r = new QVBoxLayout(caixa_resposta_);
  r->setContentsMargins(16, 12, 16, 12);
  r->setSpacing(6);
  titulo_resposta_ = texto_simples(caixa_resposta_, QString(), fonte(15, true), COR_TEXTO);
  detalhes_resposta_ = texto_simples(caixa_resposta_, QString(), fonte(9), COR_TEXTO);
  // Lets the operator select the details with the mouse and copy them.
  detalhes_resposta_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  r->addWidget(titulo_resposta_);
  r->addWidget(detalhes_resposta_);
  caixa_resposta_->hide();
  v->addWidget(caixa_resposta_);

  setTabOrder(entrada_, verificar_);
  setTabOrder(verificar_, fechar_);
  aplicar_geometria_segura(this, pai, 640, 500, 420, 360);
  entrada_->setFocus(Qt::OtherFocusReason);
}

// Returning true consumes the key, so Enter runs the check without also adding a line to the
// entry. Key_Enter is the keypad's key and Key_Return the main one. With Shift held, and for every
// other event, the base class decides and the text edit gets its normal input.
bool DialogoVerificarLaudo::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == entrada_ && evento->type() == QEvent::KeyPress) {
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) &&
        !(tecla->modifiers() & Qt::ShiftModifier)) {
      verificar();
      return true;
    }
  }
  return QDialog::eventFilter(alvo, evento);
}

// A failed lookup returns before any answer widget is touched, so an earlier answer stays on
// screen behind the message. On success the box is filled and recoloured before it is shown.
void DialogoVerificarLaudo::verificar() {
  vl::Resultado resultado;
  try {
    resultado = vl::verificar(entrada_->toPlainText());
  } catch (const std::exception& e) {
    avisar(this, TITULO,
           QStringLiteral("Não foi possível consultar os relatórios emitidos.\n\nErro: ") +
               QString::fromUtf8(e.what()),
           TipoDialogo::Erro);
    return;
  }
  const QString cor = QString::fromLatin1(cor_situacao(resultado.situacao));
  pintar(titulo_resposta_, resultado.titulo, cor);
  detalhes_resposta_->setText(resultado.linhas.join(QLatin1Char('\n')));
  // The member is a plain QFrame pointer because CaixaResposta exists only in this source. The
  // cast holds as long as the constructor creates that type and nothing else assigns the member.
  static_cast<CaixaResposta*>(caixa_resposta_)->definir_borda(cor);
  caixa_resposta_->show();
}

}  // namespace korva
