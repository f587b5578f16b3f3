/*
 * Builds the common frame of the administrative dialogs and the small helpers they share for
 * failures, the busy pointer and password display. A subclass adds its fields, status line and
 * buttons in the order they should appear on the card, then calls posicionar(), which measures the
 * finished content and fixes the size. The status line does not exist until adicionar_status() has
 * run, so mostrar_status() and recusar() come after it.
 */
#include "screens/dialogo_admin.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "base/paleta.h"
#include "settings/admin_seguranca.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"
#include "widgets/rotulos.h"

namespace korva::acesso_admin {

namespace seg = admin_seguranca;

// SegurancaErro is singled out for its own QString message; other exceptions only offer what(),
// whose bytes are read as UTF-8.
QString texto_erro(const std::exception& e) {
  if (const auto* s = dynamic_cast<const seg::SegurancaErro*>(&e)) return s->mensagem();
  return QString::fromUtf8(e.what());
}

// The file's state is looked up now, after the check failed, because verificar() returns a bare
// false that cannot tell a wrong password from a damaged file.
QString motivo_recusa(const QString& padrao) {
  const seg::SituacaoArquivo s = seg::situacao_arquivo();
  return s.estado == seg::EstadoArquivo::Danificado ? s.mensagem : padrao;
}

// Qt stacks override cursors, so the constructor's push needs exactly one pop. The destructor
// gives it, also when an exception leaves the scope.
Ocupado::Ocupado() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
Ocupado::~Ocupado() { QGuiApplication::restoreOverrideCursor(); }

bool verificar(bool (*funcao)(const QString&), const QString& texto) {
  try {
    // Lives only for the call, so the pointer is back to normal before the caller shows the
    // outcome.
    const Ocupado o;
    return funcao(texto);
  } catch (const std::exception&) {
    return false;
  }
}

QString estilo_campo() {
  return QStringLiteral(
             "QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
             " border-radius: 6px; padding: 6px 10px; selection-background-color: %4;"
             " selection-color: %2; lineedit-password-character: 8226; }"
             "QLineEdit:focus { border-color: %5; }")
      .arg(COR_SUPERFICIE_PERFIL, COR_TEXTO, COR_BORDA_PERFIL, COR_SELECAO_ADMIN, COR_AMARELO);
}

QFont fonte_codigo(int pontos) {
  QFont f;
  f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                 QStringLiteral("Courier New")});
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  f.setPointSize(pontos);
  f.setBold(true);
  return f;
}

void mostrar_em_claro(const std::vector<QLineEdit*>& campos, bool claro) {
  for (QLineEdit* c : campos) c->setEchoMode(claro ? QLineEdit::Normal : QLineEdit::Password);
}

// With a minimum of 570 x 535, a request of 500 x 600 and a 1920 x 1080 screen at the origin, the
// size becomes 570 x 624 (the width from the minimum, the height from 600 + 24). Without a parent
// it opens at (675, 228).
QRect geometria_dialogo(QSize minimo, QSize pedido, std::optional<QRect> pai,
                        std::optional<QRect> tela) {
  // A missing or invalid screen, or a parent rectangle that is given but invalid, ends here. No
  // parent at all but a valid screen goes on to the full calculation below, centred on the screen.
  if (!tela || !tela->isValid() || (pai && !pai->isValid())) {
    const QPoint centro =
        pai && pai->isValid() ? pai->center() : (tela ? tela->center() : QPoint());
    QRect r(QPoint(), minimo);
    if (pai || tela) r.moveCenter(centro);
    return r;
  }
  int w = std::max(minimo.width(), pedido.width() + 24);
  int h = std::max(minimo.height(), pedido.height() + 24);
  // The screen limit comes after the minimum and wins over it: on a screen 600 high, a minimum
  // height of 610 is cut to 500.
  w = std::min(w, std::max(480, tela->width() - 80));
  h = std::min(h, std::max(360, tela->height() - 100));
  const QRect base = pai ? *pai : *tela;
  // Over a parent smaller than the dialog the offset is 0, so the dialog starts at the parent's
  // top left corner instead of before it.
  int x = base.left() + std::max(0, (base.width() - w) / 2);
  int y = base.top() + std::max(0, (base.height() - h) / 2);
  // Clamped from the top left: a dialog larger than the screen keeps its title bar in reach.
  x = std::max(tela->left() + 10, std::min(x, tela->left() + tela->width() - w - 10));
  // The larger margin of 40 is at the bottom; posicionar() passes the full screen geometry, which
  // does not leave out a taskbar.
  y = std::max(tela->top() + 10, std::min(y, tela->top() + tela->height() - h - 40));
  return {x, y, w, h};
}

DialogoAdmin::DialogoAdmin(QWidget* pai, const QString& titulo_janela, const QString& cabecalho,
                           const QString& titulo, const QString& nota, QSize minimo)
    : QDialog(pai), minimo_(minimo) {
  setWindowTitle(QStringLiteral("KDX Korva · %1").arg(titulo_janela));
  setModal(true);
  setSizeGripEnabled(false);
  preencher_fundo(this, COR_FUNDO);

  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  // A screen too small for the card limits the dialog below what the card needs: the card then
  // scrolls inside instead of its texts, fields and buttons being laid over each other.
  auto* rolagem = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  rolagem->setFocusPolicy(Qt::NoFocus);
  raiz->addWidget(rolagem);
  // Created without a parent; setWidget() below hands its ownership to the scroll area.
  pagina_ = new QWidget;
  pagina_->setAutoFillBackground(false);
  auto* margens = new QVBoxLayout(pagina_);
  margens->setContentsMargins(16, 16, 16, 16);
  card_ = new QuadroPintado(pagina_, COR_CARD_PERFIL, COR_BORDA_PERFIL);
  margens->addWidget(card_);
  rolagem->setWidget(pagina_);
  corpo_ = new QVBoxLayout(card_);
  corpo_->setContentsMargins(28, 24, 28, 22);
  corpo_->setSpacing(6);

  corpo_->addWidget(rotulo(card_, cabecalho, fonte(9, true), COR_AMARELO));
  // The caller's title and text are shown as written, never as markup.
  titulo_ = rotulo(card_, titulo, fonte(17, true), COR_TEXTO);
  titulo_->setTextFormat(Qt::PlainText);
  titulo_->setWordWrap(true);
  corpo_->addWidget(titulo_);
  nota_ = rotulo(card_, nota, fonte(10), COR_TEXTO_SECUNDARIO);
  nota_->setTextFormat(Qt::PlainText);
  nota_->setWordWrap(true);
  corpo_->addWidget(nota_);
  corpo_->addSpacing(12);
}

QLineEdit* DialogoAdmin::adicionar_campo(const QString& texto, bool claro) {
  corpo_->addSpacing(4);
  corpo_->addWidget(rotulo(card_, texto.toUpper(), fonte(8, true), COR_TEXTO_SECUNDARIO));
  auto* campo = new QLineEdit(card_);
  campo->setFont(fonte(12));
  campo->setStyleSheet(estilo_campo());
  campo->setMinimumHeight(38);
  campo->setEchoMode(claro ? QLineEdit::Normal : QLineEdit::Password);
  campo->setAccessibleName(texto);
  corpo_->addWidget(campo);
  return campo;
}

QCheckBox* DialogoAdmin::adicionar_caixa(const QString& texto, QWidget* pai) {
  auto* c = new QCheckBox(texto, pai ? pai : card_);
  c->setFont(fonte(9));
  c->setCursor(Qt::PointingHandCursor);
  estilizar_caixa_selecao(c);
  // A box given its own `pai` is not put in the card's layout: the caller has to place it.
  if (!pai) {
    corpo_->addSpacing(4);
    corpo_->addWidget(c);
  }
  return c;
}

void DialogoAdmin::adicionar_status(const QString& texto, const QString& cor) {
  status_ = rotulo(card_, texto, fonte(9, true), cor);
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  // Two lines are reserved even while the text is empty, because posicionar() fixes the dialog's
  // size before a message is shown.
  status_->setMinimumHeight(QFontMetrics(status_->font()).lineSpacing() * 2);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  corpo_->addSpacing(6);
  corpo_->addWidget(status_);
}

QHBoxLayout* DialogoAdmin::adicionar_linha_botoes() {
  corpo_->addStretch(1);
  auto* linha = new QHBoxLayout;
  linha->setSpacing(10);
  corpo_->addSpacing(8);
  corpo_->addLayout(linha);
  return linha;
}

BotaoArredondado* DialogoAdmin::botao(const QString& texto, std::function<void()> comando,
                                      bool primario) {
  // The width argument follows the text but never drops below 12: "CANCELAR" gives 8 + 4 = 12,
  // "ALTERAR SENHA" 13 + 4 = 17.
  BotaoArredondado* b =
      botao_korva(card_, texto, std::move(comando), primario, std::max(12, int(texto.size()) + 4));
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

void DialogoAdmin::encadear_campos(std::initializer_list<QLineEdit*> campos,
                                   std::function<void()> confirmar) {
  // With a single field only the last connection is made, so Return confirms at once; with an
  // empty list nothing is connected.
  const std::vector<QLineEdit*> lista(campos);
  for (size_t i = 0; i + 1 < lista.size(); ++i) {
    QLineEdit* proximo = lista[i + 1];
    connect(lista[i], &QLineEdit::returnPressed, this, [proximo] {
      proximo->setFocus(Qt::TabFocusReason);
      proximo->selectAll();
    });
  }
  if (!lista.empty()) connect(lista.back(), &QLineEdit::returnPressed, this, std::move(confirmar));
}

void DialogoAdmin::mostrar_status(const QString& texto, const QString& cor) {
  pintar(status_, texto, cor);
}

void DialogoAdmin::recusar(const QString& texto, QLineEdit* campo) {
  mostrar_status(texto, COR_VERMELHO);
  campo->setFocus(Qt::OtherFocusReason);
  campo->selectAll();
}

void DialogoAdmin::posicionar() {
  std::optional<QRect> pai, tela;
  QWidget* janela_pai = parentWidget() ? parentWidget()->window() : nullptr;
  if (janela_pai) pai = janela_pai->frameGeometry();
  QScreen* s =
      janela_pai && janela_pai->screen() ? janela_pai->screen() : QGuiApplication::primaryScreen();
  if (s) tela = s->geometry();
  // The page's own size hint is used because the scroll area around it does not report all that
  // its content needs. Fields added after this call would not enlarge the dialog.
  const QRect r = geometria_dialogo(minimo_, pagina_->sizeHint(), pai, tela);
  setFixedSize(r.size());
  move(r.topLeft());
}

}  // namespace korva::acesso_admin
