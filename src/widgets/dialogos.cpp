/*
 * Puts a message or question to the operator and turns the outcome into a button index. The helper
 * functions fill in a request and pass it to `mostrar_dialogo`, which gives it to the installed
 * presenter or, when there is none, runs a modal dialog on the stack. Inside that dialog clicks,
 * Return, Escape and closing all end in `responder`, which keeps the first answer and closes. The
 * presenter is a single value shared by the whole program.
 */
#include "widgets/dialogos.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/paleta.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/rotulos.h"

namespace korva {

namespace {

ApresentadorDialogo& apresentador() {
  // Built on first use, so it exists however early a caller sets it. It starts empty, which
  // selects the real dialog.
  static ApresentadorDialogo a;
  return a;
}

const char* cor_do_tipo(TipoDialogo tipo) {
  switch (tipo) {
    case TipoDialogo::Erro:
      return COR_VERMELHO;
    case TipoDialogo::Aviso:
      return COR_LARANJA;
    case TipoDialogo::Informacao:
    case TipoDialogo::Pergunta:
      break;
  }
  return COR_AMARELO;
}

int resposta_cancelar(const PedidoDialogo& p) { return p.cancelar >= 0 ? p.cancelar : p.padrao; }

}  // namespace

void definir_apresentador_dialogo(ApresentadorDialogo a) { apresentador() = std::move(a); }

int mostrar_dialogo(QWidget* pai, const PedidoDialogo& pedido) {
  if (apresentador()) return apresentador()(pai, pedido);
  DialogoKorva d(pai ? pai->window() : nullptr, pedido);
  d.exec();
  // -1 means the dialog ended without passing through `responder`. The result of `exec()` could
  // not tell, since 0 is also a valid button.
  return d.resposta() >= 0 ? d.resposta() : resposta_cancelar(pedido);
}

void avisar(QWidget* pai, const QString& titulo, const QString& texto, TipoDialogo tipo) {
  PedidoDialogo p;
  p.tipo = tipo;
  p.titulo = titulo;
  p.texto = texto;
  mostrar_dialogo(pai, p);
}

bool perguntar(QWidget* pai, const QString& titulo, const QString& texto, const QString& sim,
               const QString& nao, bool padrao_sim) {
  PedidoDialogo p;
  p.tipo = TipoDialogo::Pergunta;
  p.titulo = titulo;
  p.texto = texto;
  // `nao` is answer 0 and `sim` is answer 1; `padrao`, `cancelar` and the final comparison all
  // depend on this order. Cancelling gives false even with `padrao_sim`.
  p.botoes = {nao, sim};
  p.padrao = padrao_sim ? 1 : 0;
  p.cancelar = 0;
  return mostrar_dialogo(pai, p) == 1;
}

DialogoKorva::DialogoKorva(QWidget* pai, const PedidoDialogo& pedido)
    : QDialog(pai), pedido_(pedido) {
  // Must come before the clamp, whose upper bound would be -1 for an empty list. With three
  // buttons, a `padrao` of 5 becomes 2.
  if (pedido_.botoes.isEmpty()) pedido_.botoes = {QStringLiteral("OK")};
  pedido_.padrao = std::clamp(pedido_.padrao, 0, int(pedido_.botoes.size()) - 1);
  setWindowTitle(pedido_.titulo);
  setModal(true);
  preencher_fundo(this, COR_CARD);

  // A strip in the kind's colour down the left edge, the texts and the buttons beside it.
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  auto* faixa = new QuadroPintado(this, QString::fromLatin1(cor_do_tipo(pedido_.tipo)),
                                  QString::fromLatin1(cor_do_tipo(pedido_.tipo)));
  faixa->setFixedWidth(6);
  h->addWidget(faixa);
  auto* corpo = new QWidget(this);
  h->addWidget(corpo, 1);
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(24, 20, 24, 18);
  v->setSpacing(12);

  QLabel* titulo = rotulo(corpo, pedido_.titulo, fonte(12, true), cor_do_tipo(pedido_.tipo));
  titulo->setTextFormat(Qt::PlainText);
  titulo->setWordWrap(true);
  v->addWidget(titulo);
  // Plain text: a message may quote a file name or a device's answer.
  QLabel* texto = rotulo(corpo, pedido_.texto, fonte(10), COR_TEXTO);
  texto->setTextFormat(Qt::PlainText);
  texto->setWordWrap(true);
  texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
  texto->setMinimumWidth(360);
  texto->setMaximumWidth(560);
  v->addWidget(texto, 1);

  auto* linha = new QHBoxLayout;
  linha->setSpacing(10);
  linha->addStretch(1);
  for (int i = 0; i < pedido_.botoes.size(); ++i) {
    const QString& legenda = pedido_.botoes[i];
    // `i` is captured by value, so each button keeps its own index, the same one it has in
    // `botoes_`. A `perigo` of -1 matches no button.
    BotaoArredondado* b = botao_korva(
        corpo, legenda, [this, i] { responder(i); }, i == pedido_.padrao,
        std::max(8, int(legenda.size()) + 4), i == pedido_.perigo);
    b->setFocusPolicy(Qt::StrongFocus);
    botoes_.push_back(b);
    linha->addWidget(b);
  }
  v->addLayout(linha);
}

void DialogoKorva::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The default answer has the focus, so Space and Return both give it.
  botoes_[pedido_.padrao]->setFocus(Qt::OtherFocusReason);
}

void DialogoKorva::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A focused button answers for itself; anywhere else Return is the default answer.
      if (!e->isAutoRepeat()) responder(pedido_.padrao);
      return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const auto it = std::find(botoes_.begin(), botoes_.end(), focusWidget());
      if (it == botoes_.end()) break;
      const int n = int(botoes_.size());
      // Left adds n - 1 instead of subtracting 1, so the remainder never goes negative: with three
      // buttons, Left from 0 gives 2 and Right from 2 gives 3 % 3 = 0.
      const int i = int(it - botoes_.begin()) + (e->key() == Qt::Key_Right ? 1 : n - 1);
      botoes_[i % n]->setFocus(Qt::TabFocusReason);
      return;
    }
    default:
      break;
  }
  QDialog::keyPressEvent(e);
}

void DialogoKorva::reject() { responder(resposta_cancelar(pedido_)); }

void DialogoKorva::responder(int indice) {
  if (resposta_ >= 0) return;
  // Stored before `done()`, so the answer is in place when `exec()` returns. The index is also the
  // result code: 0 emits `rejected()` and 1 emits `accepted()`, whatever the captions say.
  resposta_ = indice;
  done(indice);
}

}  // namespace korva
