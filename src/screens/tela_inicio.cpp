/*
 * Builds the home dashboard, a side menu beside or above a main area of cards, and keeps those
 * cards in step with the session, the schedule and the press. The constructor creates each widget
 * once without placing the movable ones; aplicar_largura then puts them into the grids for a wide
 * or a narrow window and moves them when that changes. Once acompanhar has been given a session,
 * its signals drive the refresh methods, which hand JSON or schedule data to painel_inicio and
 * copy the returned texts and colours into the labels. The background picture follows a path of
 * its own: a resize starts a short timer, and the timer composes the picture for the new size.
 * Work that was put off while the screen was hidden is picked up again in showEvent.
 */
#include "screens/tela_inicio.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "base/caminhos.h"
#include "base/paleta.h"
#include "base/reamostragem.h"
#include "press/status_conexao.h"
#include "run/sessao.h"
#include "screens/canvas_prensa_home.h"
#include "screens/painel_inicio.h"
#include "settings/configuracao_equipamento.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"
#include "storage/agenda_amostras.h"
#include "widgets/botao_arredondado.h"

namespace korva {

namespace {

// Every text here may come from a file or the cloud (names, clients, works): never markup.
QLabel* rotulo(QWidget* pai, const QString& texto, int pontos, bool negrito, const QString& cor,
               bool quebra = false) {
  auto* l = new QLabel(texto, pai);
  // A QLabel left on its default format guesses from the text whether it is rich text, so a client
  // name containing tags would be rendered instead of shown as typed.
  l->setTextFormat(Qt::PlainText);
  l->setFont(QFont("Arial", pontos, negrito ? QFont::Bold : QFont::Normal));
  l->setWordWrap(quebra);
  definir_cor_label(l, cor);
  return l;
}

// The style is bound to the object name because QLabel is itself a QFrame: a plain "QFrame" rule
// would draw the border around every label inside the card as well.
QFrame* quadro(QWidget* pai, const char* fundo, const char* borda) {
  auto* f = new QFrame(pai);
  f->setObjectName(QStringLiteral("quadro_home"));
  f->setStyleSheet(QStringLiteral("QFrame#quadro_home { background: %1; border: 1px solid %2; }")
                       .arg(QLatin1String(fundo), QLatin1String(borda)));
  return f;
}

// A badge: bold text on its own colour, with room around it.
void pintar_selo(QLabel* l, const QString& cor, const QString& fundo) {
  l->setStyleSheet(
      QStringLiteral("QLabel { color: %1; background: %2; padding: 6px 12px; }").arg(cor, fundo));
}

// A left-aligned menu entry that stretches to its cell's width. A highlighted entry keeps the
// colours botao_korva gave it; the others take the sidebar's colour so that they blend into it.
BotaoArredondado* botao_menu(QWidget* pai, const QString& texto, std::function<void()> f,
                             bool destaque) {
  auto* b = botao_korva(pai, texto, std::move(f), destaque, 24);
  b->setAnchor(QStringLiteral("w"));
  b->setPadx(16);
  if (!destaque) {
    b->setBg(QColor(COR_HOME_SIDEBAR));
    b->setActiveBackground(QColor("#222B36"));
  }
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

QLabel* titulo_secao(QWidget* pai, const QString& texto) {
  return rotulo(pai, texto, 8, true, COR_HOME_TITULO_SECAO);
}

// Calling an empty std::function throws, so each navigation hook is wrapped here before it reaches
// a button. A hook that was not supplied leaves a button that does nothing.
std::function<void()> seguro(std::function<void()> f) {
  return [f = std::move(f)] {
    if (f) f();
  };
}

// Fills the grid row by row with `colunas` columns, which must be 1 or 2. Three buttons in two
// columns land at (0,0), (0,1) and (1,0); in one column they land at (0,0), (1,0) and (2,0).
void colocar_em_grade(QGridLayout* g, const std::vector<BotaoArredondado*>& botoes, int colunas) {
  // The buttons leave the grid first, since adding a widget again does not drop its old cell.
  for (BotaoArredondado* b : botoes) g->removeWidget(b);
  for (int i = 0; i < static_cast<int>(botoes.size()); ++i)
    g->addWidget(botoes[i], i / colunas, i % colunas);
  // Both possible columns are set on each call: going from two to one must take the stretch from
  // column 1, or the empty column would keep half the width.
  for (int c = 0; c < 2; ++c) g->setColumnStretch(c, c < colunas ? 1 : 0);
}

}  // namespace

// The dashboard's frame: the main colour, and over it the background picture when there is one.
class PainelFundo : public QWidget {
 public:
  using QWidget::QWidget;
  // Takes a picture already composed for the panel's size, because paintEvent draws it unscaled
  // from the top left corner. A null pixmap leaves the plain colour.
  void definir_fundo(const QPixmap& fundo) {
    fundo_ = fundo;
    update();
  }
  const QPixmap& fundo() const { return fundo_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The colour goes under the picture on each paint, so a panel that has just grown shows no
    // unpainted strip while the picture for the new size is still pending.
    p.fillRect(rect(), QColor(COR_HOME_MAIN));
    if (!fundo_.isNull()) p.drawPixmap(0, 0, fundo_);
  }

 private:
  QPixmap fundo_;
};

TelaInicio::TelaInicio(QWidget* parent, const Navegacao& nav) : QWidget(parent) {
  preencher_fundo(this, COR_HOME_MAIN);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  topbar_ = criar_topbar(this, "Visão geral", "Tudo que precisa para o próximo rompimento.", false,
                         nav.abrir_inicio, nav.registrar_status);
  // The bar is created but kept hidden: the header inside the panel carries the same title and
  // subtitle.
  topbar_->hide();
  v->addWidget(topbar_);
  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  v->addWidget(rolagem_, 1);
  // Created without a parent because the scroll area takes ownership in setWidget.
  painel_ = new PainelFundo;
  rolagem_->setWidget(painel_);
  painel_->installEventFilter(this);
  recompor_fundo_ = new QTimer(this);
  // Single shot with a 120 ms wait, and each start counts from zero again. Resizes at 0, 50 and
  // 100 ms lead to one composition, at about 220 ms.
  recompor_fundo_->setSingleShot(true);
  recompor_fundo_->setInterval(120);
  connect(recompor_fundo_, &QTimer::timeout, this, &TelaInicio::compor_fundo_home);
  grade_painel_ = new QGridLayout(painel_);
  grade_painel_->setContentsMargins(0, 0, 0, 0);
  grade_painel_->setSpacing(0);
  sidebar_ = criar_sidebar(nav);
  principal_ = criar_area_principal(nav);
  rolagem_->viewport()->installEventFilter(this);
  // The sidebar and the main area enter the panel's grid in aplicar_largura, which touches nearly
  // every layout and card, so this must come after both have been built. The starting width gives
  // the screen an arrangement before the first resize of the viewport arrives.
  aplicar_largura(1366);
}

// Builds the menu column. The two button groups are kept as lists beside empty grids, because
// aplicar_largura decides whether they stand in one column or two.
QWidget* TelaInicio::criar_sidebar(const Navegacao& nav) {
  auto* s = quadro(painel_, COR_HOME_SIDEBAR, COR_HOME_BORDA_SIDEBAR);
  auto* v = new QVBoxLayout(s);
  v->setContentsMargins(20, 22, 20, 18);
  v->setSpacing(8);
  auto* logo = criar_logo_compacto(s, 172, 62);
  v->addWidget(logo);
  v->addSpacing(10);
  v->addWidget(titulo_secao(s, QStringLiteral("PRINCIPAL")));
  botoes_principal_ = {
      botao_menu(s, QStringLiteral("NOVO ENSAIO   →"), seguro(nav.abrir_novo_ensaio), true),
      botao_menu(s, QStringLiteral("AGENDA DE ROMPIMENTOS"), seguro(nav.abrir_agenda), false),
      botao_menu(s, QStringLiteral("HISTÓRICO E LAUDOS"), seguro(nav.abrir_historico), false)};
  grade_principal_ = new QGridLayout;
  grade_principal_->setSpacing(6);
  v->addLayout(grade_principal_);
  v->addSpacing(8);
  v->addWidget(titulo_secao(s, QStringLiteral("AMBIENTE")));
  botoes_ambiente_ = {
      botao_menu(s, QStringLiteral("EMPRESA EMISSORA"), seguro(nav.abrir_perfil_empresa), false),
      botao_menu(s, QStringLiteral("PERFIL DA PRENSA"), seguro(nav.abrir_perfil_equipamento),
                 false),
      botao_menu(s, QStringLiteral("CONFIGURAÇÃO N1500"),
                 seguro(nav.abrir_configuracao_equipamento), false)};
  grade_ambiente_ = new QGridLayout;
  grade_ambiente_->setSpacing(6);
  v->addLayout(grade_ambiente_);
  v->addStretch(1);

  // The cloud status, account, support and version share one container so that the narrow
  // arrangement can hide them with a single call.
  rodape_ = new QWidget(s);
  auto* r = new QVBoxLayout(rodape_);
  r->setContentsMargins(0, 12, 0, 0);
  r->setSpacing(8);
  auto* faixa = quadro(rodape_, COR_HOME_FAIXA_CLOUD, COR_HOME_BORDA_SIDEBAR);
  auto* f = new QVBoxLayout(faixa);
  f->setContentsMargins(12, 10, 12, 10);
  f->setSpacing(4);
  f->addWidget(titulo_secao(faixa, QStringLiteral("KORVA CLOUD")));
  status_cloud_ = rotulo(faixa, QStringLiteral("VERIFICANDO"), 9, true, COR_LARANJA, true);
  // Coloured a second time to give the label the band's background, which rotulo does not pass on.
  definir_cor_label(status_cloud_, COR_LARANJA, COR_HOME_FAIXA_CLOUD);
  f->addWidget(status_cloud_);
  r->addWidget(faixa);
  botao_cloud_ = botao_menu(rodape_, QStringLiteral("CONTA KORVA CLOUD"),
                            seguro(nav.abrir_korva_cloud), false);
  r->addWidget(botao_cloud_);
  r->addWidget(
      botao_menu(rodape_, QStringLiteral("SUPORTE KDX"), seguro(nav.abrir_suporte), false));
  r->addWidget(rotulo(rodape_, QStringLiteral("KDX Korva v%1").arg(nav.versao_app), 8, false,
                      COR_HOME_VERSAO));
  v->addWidget(rodape_);
  return s;
}

// Builds the header, the metric cards, the schedule, the press card and the environment blocks.
// The header parts, the two large cards and the blocks are created here but placed later by
// aplicar_largura; the metric cards stay side by side at any width.
QWidget* TelaInicio::criar_area_principal(const Navegacao& nav) {
  auto* m = new QWidget(painel_);
  corpo_principal_ = new QVBoxLayout(m);
  corpo_principal_->setSpacing(16);

  // Header: titles and the two badges.
  grade_cabecalho_ = new QGridLayout;
  grade_cabecalho_->setSpacing(8);
  titulos_ = new QWidget(m);
  auto* t = new QVBoxLayout(titulos_);
  t->setContentsMargins(0, 0, 0, 0);
  t->setSpacing(2);
  t->addWidget(rotulo(titulos_, QStringLiteral("Visão geral"), 25, true, COR_TEXTO));
  t->addWidget(rotulo(titulos_, QStringLiteral("Tudo que precisa para o próximo rompimento."), 10,
                      false, COR_TEXTO_SECUNDARIO, true));
  selos_ = new QWidget(m);
  auto* sl = new QHBoxLayout(selos_);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->setSpacing(8);
  selo_prensa_ = rotulo(selos_, QStringLiteral("PRENSA OFFLINE"), 8, true, COR_VERMELHO);
  pintar_selo(selo_prensa_, COR_VERMELHO, QStringLiteral("#281A1D"));
  selo_agenda_ = rotulo(selos_, QStringLiteral("AGENDA"), 8, true, COR_TEXTO_SECUNDARIO);
  pintar_selo(selo_agenda_, COR_TEXTO_SECUNDARIO, COR_HOME_CARD);
  sl->addWidget(selo_prensa_);
  sl->addWidget(selo_agenda_);
  corpo_principal_->addLayout(grade_cabecalho_);

  // Metric cards.
  auto* metricas = new QHBoxLayout;
  metricas->setSpacing(14);
  // The order is a contract with atualizar_resumo_agenda_home, which writes to valores_ by index:
  // 0 for today, 1 for overdue, 2 for pending. Reordering the cards means reordering those writes.
  const std::array<std::pair<const char*, const char*>, 3> cards{
      {{"ROMPIMENTOS HOJE", COR_AMARELO},
       {"AMOSTRAS ATRASADAS", COR_VERMELHO},
       {"TOTAL PENDENTE", COR_TEXTO}}};
  for (int i = 0; i < 3; ++i) {
    auto* c = quadro(m, COR_HOME_CARD, COR_HOME_BORDA_CARD);
    auto* cv = new QVBoxLayout(c);
    cv->setContentsMargins(18, 14, 18, 14);
    cv->setSpacing(4);
    cv->addWidget(
        rotulo(c, QString::fromUtf8(cards[i].first), 8, true, COR_TEXTO_SECUNDARIO, true));
    valores_[i] = rotulo(c, QStringLiteral("0"), 24, true, cards[i].second);
    cv->addWidget(valores_[i]);
    metricas->addWidget(c, 1);
  }
  corpo_principal_->addLayout(metricas);

  // Next samples.
  auto* agenda = quadro(m, COR_HOME_CARD, COR_HOME_BORDA_CARD);
  card_agenda_ = agenda;
  auto* av = new QVBoxLayout(agenda);
  av->setContentsMargins(18, 16, 18, 16);
  av->setSpacing(8);
  auto* cab = new QHBoxLayout;
  cab->addWidget(rotulo(agenda, QStringLiteral("Próximas amostras"), 12, true, COR_TEXTO));
  cab->addStretch(1);
  cab->addWidget(rotulo(agenda, QStringLiteral("LOCAL + KORVA CLOUD"), 7, true, COR_AMARELO));
  av->addLayout(cab);
  // The sample rows are created once and reused: a refresh rewrites their texts and hides the rows
  // it has no sample for, so no widgets are created or destroyed later.
  for (LinhaAmostraUi& l : linhas_) {
    l.quadro = quadro(agenda, COR_HOME_CARD_CLARO, COR_HOME_BORDA_CARD);
    auto* g = new QGridLayout(l.quadro);
    g->setContentsMargins(12, 8, 12, 8);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(2);
    l.titulo = rotulo(l.quadro, {}, 9, true, COR_TEXTO, true);
    l.detalhe = rotulo(l.quadro, {}, 8, false, COR_TEXTO_SECUNDARIO, true);
    l.status = rotulo(l.quadro, {}, 8, true, COR_TEXTO_SECUNDARIO);
    for (QLabel* x : {l.titulo, l.detalhe, l.status})
      x->setStyleSheet(x->styleSheet() + QStringLiteral(" QLabel { background: transparent; }"));
    g->addWidget(l.titulo, 0, 0);
    g->addWidget(l.detalhe, 1, 0);
    // Spans both text rows, which centres the status against the title and the detail together.
    g->addWidget(l.status, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    g->setColumnStretch(0, 1);
    av->addWidget(l.quadro);
  }
  av->addStretch(1);
  av->addWidget(
      botao_korva(agenda, QStringLiteral("ABRIR AGENDA  →"), seguro(nav.abrir_agenda), true, 18), 0,
      Qt::AlignLeft);

  // The registered press.
  auto* prensa = quadro(m, COR_HOME_CARD, COR_HOME_BORDA_CARD);
  card_prensa_ = prensa;
  auto* pv = new QVBoxLayout(prensa);
  pv->setContentsMargins(18, 16, 18, 16);
  pv->setSpacing(6);
  pv->addWidget(rotulo(prensa, QStringLiteral("PRENSA CADASTRADA"), 8, true, COR_TEXTO_SECUNDARIO));
  modelo_ = rotulo(prensa, QStringLiteral("Equipamento não cadastrado"), 17, true, COR_TEXTO, true);
  info_ = rotulo(prensa, {}, 8, true, COR_AMARELO, true);
  canvas_ = new CanvasPrensaHome(prensa);
  conexao_ = rotulo(prensa, {}, 10, true, COR_VERMELHO, true);
  dispositivo_ = rotulo(prensa, {}, 8, false, COR_TEXTO_SECUNDARIO, true);
  for (QWidget* w :
       std::initializer_list<QWidget*>{modelo_, info_, canvas_, conexao_, dispositivo_})
    pv->addWidget(w);
  grade_conteudo_ = new QGridLayout;
  grade_conteudo_->setSpacing(14);
  corpo_principal_->addLayout(grade_conteudo_);

  // Environment: company, press profile, configuration.
  grade_ambiente_blocos_ = new QGridLayout;
  grade_ambiente_blocos_->setSpacing(14);
  // Makes the frame of one environment block and stores it in slot `i`, which is also its column
  // when wide and its row when narrow. It returns the frame, as parent for the content, and the
  // layout to fill.
  auto bloco = [&](int i, const QString& titulo) {
    auto* b = quadro(m, COR_HOME_CARD, COR_HOME_BORDA_CARD);
    blocos_ambiente_[i] = b;
    auto* g = new QVBoxLayout(b);
    g->setContentsMargins(16, 14, 16, 14);
    g->setSpacing(6);
    g->addWidget(rotulo(b, titulo, 8, true, COR_TEXTO_SECUNDARIO));
    return std::pair{b, g};
  };
  {
    auto [b, g] = bloco(0, QStringLiteral("EMPRESA EMISSORA"));
    auto* linha = new QHBoxLayout;
    logo_empresa_ = rotulo(b, QStringLiteral("LOGO"), 8, true, COR_TEXTO_SECUNDARIO);
    // The fixed size keeps the block from shifting when the placeholder gives way to a logo.
    // atualizar_card_empresa_home scales into 78 by 44, leaving 2 px on each side for the border
    // and a small gap.
    logo_empresa_->setFixedSize(82, 48);
    logo_empresa_->setAlignment(Qt::AlignCenter);
    logo_empresa_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px "
                                                "solid %3; }")
                                     .arg(COR_TEXTO_SECUNDARIO, COR_INPUT, COR_HOME_BORDA_CARD));
    linha->addWidget(logo_empresa_);
    empresa_selo_ = rotulo(b, QStringLiteral("PENDENTE"), 7, true, COR_AMARELO);
    linha->addWidget(empresa_selo_, 0, Qt::AlignTop);
    linha->addStretch(1);
    g->addLayout(linha);
    empresa_nome_ = rotulo(b, {}, 9, true, COR_TEXTO, true);
    empresa_detalhes_ = rotulo(b, {}, 7, false, COR_TEXTO_SECUNDARIO, true);
    g->addWidget(empresa_nome_);
    g->addWidget(empresa_detalhes_);
    g->addStretch(1);
    botao_empresa_ = botao_korva(b, QStringLiteral("CADASTRAR EMPRESA"),
                                 seguro(nav.abrir_perfil_empresa), false, 18);
    g->addWidget(botao_empresa_, 0, Qt::AlignLeft);
  }
  {
    auto [b, g] = bloco(1, QStringLiteral("PERFIL DO EQUIPAMENTO"));
    perfil_ = rotulo(b, {}, 9, true, COR_TEXTO_SECUNDARIO, true);
    g->addWidget(perfil_);
    g->addStretch(1);
    botao_perfil_ = botao_korva(b, QStringLiteral("CADASTRAR PRENSA"),
                                seguro(nav.abrir_perfil_equipamento), false, 18);
    g->addWidget(botao_perfil_, 0, Qt::AlignLeft);
  }
  {
    auto [b, g] = bloco(2, QStringLiteral("CONFIGURAÇÃO ATIVA"));
    configuracao_ = rotulo(b, {}, 8, true, COR_TEXTO, true);
    g->addWidget(configuracao_);
    g->addStretch(1);
    g->addWidget(botao_korva(b, QStringLiteral("CONFIGURAR"),
                             seguro(nav.abrir_configuracao_equipamento), false, 18),
                 0, Qt::AlignLeft);
  }
  corpo_principal_->addLayout(grade_ambiente_blocos_);
  corpo_principal_->addStretch(1);

  // Empty until the first refresh: the placeholders the screen shows without data.
  atualizar_card_empresa_home(Json::object());
  atualizar_card_perfil_equipamento_home(Json::object());
  return m;
}

// Watches two objects: the viewport, whose width chooses the arrangement, and the panel, whose
// size decides the background. Both events are passed on, since the scroll area and the panel
// still need them.
bool TelaInicio::eventFilter(QObject* alvo, QEvent* evento) {
  if (rolagem_ && alvo == rolagem_->viewport() && evento->type() == QEvent::Resize)
    aplicar_largura(static_cast<QResizeEvent*>(evento)->size().width());
  // A new size of the content: the background is composed again once the size settles.
  if (alvo == painel_ && evento->type() == QEvent::Resize && isVisible()) recompor_fundo_->start();
  return QWidget::eventFilter(alvo, evento);
}

// Switches between the side-by-side and the stacked arrangement. Each grid is emptied of its
// movable widgets before they are added at the new cells, and each stretch set by one arrangement
// is reset by the other.
void TelaInicio::aplicar_largura(int largura) {
  const int lateral = largura >= LARGURA_SIDEBAR_LATERAL ? 1 : 0;
  // Resize events come in streams while a window is dragged, so the layouts are touched only when
  // the width crosses the threshold.
  if (lateral == lateral_) return;
  lateral_ = lateral;
  grade_painel_->removeWidget(sidebar_);
  grade_painel_->removeWidget(principal_);
  if (lateral) {
    // A fixed width sets both the minimum and the maximum, which is why the narrow branch has to
    // release both before the sidebar can fill the row.
    sidebar_->setFixedWidth(250);
    grade_painel_->addWidget(sidebar_, 0, 0);
    grade_painel_->addWidget(principal_, 0, 1);
    grade_painel_->setColumnStretch(1, 1);
    grade_painel_->setRowStretch(1, 0);
  } else {
    sidebar_->setMinimumWidth(0);
    sidebar_->setMaximumWidth(QWIDGETSIZE_MAX);
    grade_painel_->addWidget(sidebar_, 0, 0);
    grade_painel_->addWidget(principal_, 1, 0);
    // Without this reset the emptied second column would go on claiming width beside the stacked
    // content.
    grade_painel_->setColumnStretch(1, 0);
  }
  colocar_em_grade(grade_principal_, botoes_principal_, lateral ? 1 : 2);
  colocar_em_grade(grade_ambiente_, botoes_ambiente_, lateral ? 1 : 2);
  rodape_->setVisible(lateral);
  const int margem_h = lateral ? 28 : 18;
  const int margem_v = lateral ? 24 : 18;
  corpo_principal_->setContentsMargins(margem_h, margem_v, margem_h, margem_v);

  grade_cabecalho_->removeWidget(titulos_);
  grade_cabecalho_->removeWidget(selos_);
  grade_cabecalho_->addWidget(titulos_, 0, 0);
  if (lateral)
    grade_cabecalho_->addWidget(selos_, 0, 1, Qt::AlignRight | Qt::AlignTop);
  else
    grade_cabecalho_->addWidget(selos_, 1, 0, Qt::AlignLeft);
  grade_cabecalho_->setColumnStretch(0, 1);

  grade_conteudo_->removeWidget(card_agenda_);
  grade_conteudo_->removeWidget(card_prensa_);
  grade_conteudo_->addWidget(card_agenda_, 0, 0);
  grade_conteudo_->addWidget(card_prensa_, lateral ? 0 : 1, lateral ? 1 : 0);
  // When wide, the schedule and the press share the width about 6 to 5: of 1100 px, roughly 600
  // and 500 before spacing. When stacked, column 0 takes it all.
  grade_conteudo_->setColumnStretch(0, lateral ? 6 : 1);
  grade_conteudo_->setColumnStretch(1, lateral ? 5 : 0);

  for (QWidget* b : blocos_ambiente_) grade_ambiente_blocos_->removeWidget(b);
  for (int i = 0; i < 3; ++i) {
    grade_ambiente_blocos_->addWidget(blocos_ambiente_[i], lateral ? 0 : i, lateral ? i : 0);
    // Three equal columns when wide. When narrow, column 0 keeps its stretch and columns 1 and 2
    // go back to zero, so the stacked blocks get the full width.
    grade_ambiente_blocos_->setColumnStretch(i, lateral ? 1 : (i == 0 ? 1 : 0));
  }
}

// Ties the screen to the session: it subscribes to changes, then fills the cards once by hand,
// because the signals report later changes and not the present state. Meant to be called once per
// session, as each call adds its subscriptions again.
void TelaInicio::acompanhar(Sessao& sessao) {
  sessao_ = &sessao;
  connect(&sessao, &Sessao::equipamento_alterado, this, [this] {
    if (!sessao_) return;
    atualizar_card_configuracao(sessao_->configuracao_equipamento());
    atualizar_card_perfil_equipamento_home(sessao_->perfil_equipamento());
  });
  connect(&sessao, &Sessao::empresa_alterada, this, [this] {
    if (sessao_) atualizar_card_empresa_home(sessao_->perfil_empresa());
  });
  connect(&sessao, &Sessao::agenda_alterada, this, [this] { atualizar_resumo_agenda_home(); });
  // A connect with `this` as context ends with the screen, but this callback is a plain function
  // held by the session. The QPointer turns null when the screen is destroyed, and the call then
  // does nothing.
  sessao.ouvir_ensaio_salvo({}, [p = QPointer<TelaInicio>(this)](EnsaioSalvo&) {
    if (p) p->atualizar_resumo_agenda_home();
  });
  atualizar_card_configuracao(sessao.configuracao_equipamento());
  atualizar_card_perfil_equipamento_home(sessao.perfil_equipamento());
  atualizar_card_empresa_home(sessao.perfil_empresa());
  atualizar_resumo_agenda_home();
  canvas_->iniciar_animacao();
}

// Changes the folder of the background pictures; a null string goes back to the default assets
// folder. Both memories are cleared: the flag so that the files are read again, and the size,
// which becomes invalid and matches no panel, so that the composition is not skipped.
void TelaInicio::definir_pasta_fundo(const QString& pasta) {
  pasta_fundo_ = pasta;
  foto_fundo_lida_ = false;
  tamanho_fundo_ = {};
  compor_fundo_home();
}

// Reads the pictures once per folder and composes them once per panel size. It is reached from the
// timer and from definir_pasta_fundo.
void TelaInicio::compor_fundo_home() {
  auto* painel = static_cast<PainelFundo*>(painel_);
  if (!foto_fundo_lida_) {
    // Set before reading, so a missing or unreadable picture is not tried again at each resize;
    // definir_pasta_fundo is what allows a new attempt.
    foto_fundo_lida_ = true;
    const QString pasta = pasta_fundo_.isNull() ? caminhos::PASTA_ASSETS() : pasta_fundo_;
    const QString caminho = painel_inicio::caminho_fundo(pasta);
    foto_fundo_ = caminho.isEmpty() ? QImage() : QImageReader(caminho).read();
    logo_kdx_ = QImageReader(pasta + "/logo_kdx.png").read();
    logo_korva_ = QImageReader(pasta + "/logo_korva.png").read();
  }
  // Without the photograph there is no composition at all, logos included: the panel shows its
  // plain colour.
  if (foto_fundo_.isNull()) {
    painel->definir_fundo({});
    return;
  }
  // Composed once per size.
  if (painel_->size() == tamanho_fundo_) return;
  tamanho_fundo_ = painel_->size();
  ++composicoes_fundo_;
  painel->definir_fundo(QPixmap::fromImage(
      painel_inicio::compor_fundo(foto_fundo_, logo_kdx_, logo_korva_, painel_->size())));
}

bool TelaInicio::tem_fundo() const { return !static_cast<PainelFundo*>(painel_)->fundo().isNull(); }

void TelaInicio::hideEvent(QHideEvent* e) {
  // Another screen: nothing of the home runs until it is back (showEvent composes again).
  recompor_fundo_->stop();
  QWidget::hideEvent(e);
}

void TelaInicio::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (painel_->size() != tamanho_fundo_) recompor_fundo_->start();
  // Coming back home: the company and the schedule may have changed elsewhere.
  if (!sessao_) return;
  atualizar_card_empresa_home(sessao_->perfil_empresa());
  atualizar_resumo_agenda_home();
}

// Shows texts the caller has already prepared. The band's background is passed again together with
// the colour, as when the label was created.
void TelaInicio::mostrar_status_cloud(const QString& botao, const QString& status,
                                      const QString& cor) {
  botao_cloud_->setText(botao);
  status_cloud_->setText(status);
  definir_cor_label(status_cloud_, cor, COR_HOME_FAIXA_CLOUD);
}

void TelaInicio::atualizar_card_configuracao(const Json& config) {
  configuracao_->setText(configuracao_equipamento::resumo_configuracao_home(config));
}

// Refreshes the company block: texts, badge and button caption first, then the logo. An empty
// profile is a valid input and gives the placeholders.
void TelaInicio::atualizar_card_empresa_home(const Json& perfil) {
  const painel_inicio::BlocoEmpresa b = painel_inicio::bloco_empresa(perfil);
  empresa_nome_->setText(b.nome);
  definir_cor_label(empresa_nome_, b.nome_cor);
  empresa_detalhes_->setText(b.detalhes);
  empresa_selo_->setText(b.selo.texto);
  definir_cor_label(empresa_selo_, b.selo.cor);
  botao_empresa_->setText(b.botao);
  QImage logo;
  // Without a name to show, or with a profile that is not an object, no logo file is looked up and
  // the placeholder below is used.
  if (!b.nome.isEmpty() && perfil.is_object()) {
    const QString caminho = perfil_empresa::caminho_logo_absoluto(perfil);
    if (!caminho.isEmpty()) {
      QImageReader leitor(caminho);
      logo = recortar_area_opaca(leitor.read());
    }
  }
  // Covers no name, no path and a file that gave no image. A QLabel holds either text or a
  // picture, so setting the text is what brings the placeholder back after a logo.
  if (logo.isNull()) {
    logo_empresa_->setPixmap({});
    logo_empresa_->setText(QStringLiteral("LOGO"));
    return;
  }
  const QSize alvo = tamanho_ajustado(logo.size(), QSize(78, 44), true);
  logo_empresa_->setPixmap(QPixmap::fromImage(reamostrar_lanczos(logo, alvo)));
}

// Updates the profile block and passes the same profile on to the press card, so the two do not
// show different equipment.
void TelaInicio::atualizar_card_perfil_equipamento_home(const Json& perfil) {
  const painel_inicio::BlocoPerfil b = painel_inicio::bloco_perfil_equipamento(perfil);
  perfil_->setText(b.texto);
  definir_cor_label(perfil_, b.cor);
  botao_perfil_->setText(b.botao);
  atualizar_imagem_prensa_home(perfil);
}

// Shows the picture and the text lines of the registered press. The picture is loaded again only
// when needed, while the text is rewritten on each call.
void TelaInicio::atualizar_imagem_prensa_home(const Json& perfil) {
  const QString modelo = painel_inicio::modelo_imagem(perfil);
  if (modelo.isEmpty()) {
    modelo_carregado_.clear();
    canvas_->definir_imagem({});
  } else if (modelo != modelo_carregado_ || !canvas_->tem_imagem()) {
    QImage imagem;
    const QString caminho =
        localizar_imagem_ ? localizar_imagem_(modelo) : caminho_imagem_modelo(modelo);
    if (!caminho.isEmpty()) {
      QImageReader leitor(caminho);
      imagem = recortar_area_opaca(leitor.read());
    }
    canvas_->definir_imagem(imagem);
    modelo_carregado_ = modelo;
  }
  const painel_inicio::LinhasPrensa l = painel_inicio::linhas_prensa(perfil);
  modelo_->setText(l.modelo);
  info_->setText(l.info);
  canvas_->update();
  // The first fill happens during construction, before acompanhar has set a session, and should
  // not start the animation.
  if (sessao_) canvas_->iniciar_animacao();
}

// Reads the whole schedule and refreshes the badge, the three counters and the rows of next
// samples. It runs on each schedule change, after each saved test and whenever the screen is
// shown.
void TelaInicio::atualizar_resumo_agenda_home() {
  agenda_amostras::ListaAgenda lista;
  try {
    lista = agenda_amostras::listar_com_resumo(QStringLiteral("Todos"));
  } catch (const std::exception&) {
    selo_agenda_->setText(QString::fromUtf8(painel_inicio::SELO_AGENDA_INDISPONIVEL));
    pintar_selo(selo_agenda_, COR_VERMELHO, COR_HOME_CARD);
    return;
  }
  const TextoCor selo = painel_inicio::selo_agenda(lista.resumo);
  selo_agenda_->setText(selo.texto);
  pintar_selo(selo_agenda_, selo.cor, COR_HOME_CARD);
  valores_[0]->setText(QString::number(lista.resumo.hoje));
  valores_[1]->setText(QString::number(lista.resumo.atrasados));
  valores_[2]->setText(QString::number(lista.resumo.pendentes));
  const std::vector<painel_inicio::LinhaAmostra> linhas =
      painel_inicio::proximas_amostras(lista.itens);
  // Walks the widgets and not the samples, so surplus rows get hidden and surplus samples are left
  // out. With two samples, rows 0 and 1 are filled and the others disappear.
  for (int i = 0; i < static_cast<int>(linhas_.size()); ++i) {
    LinhaAmostraUi& ui = linhas_[i];
    const bool usada = i < static_cast<int>(linhas.size());
    ui.quadro->setVisible(usada);
    // Must stay ahead of the reads below: for an unused row, linhas[i] would lie past the end of
    // the vector.
    if (!usada) continue;
    ui.titulo->setText(linhas[i].titulo);
    ui.detalhe->setText(linhas[i].detalhe);
    ui.status->setText(linhas[i].status.texto);
    definir_cor_label(ui.status, linhas[i].status.cor);
  }
}

// Puts one connection state into the four places that show it: the line on the press card, the
// device sentence, the header badge and the canvas. All of them use the same `online` value, read
// once at the top, so they agree with each other.
void TelaInicio::mostrar_conexao(const StatusConexao& status) {
  const bool online = status.online();
  const QString base = QStringLiteral("●  %1 · Série %2 ").arg(status.nome(), status.serie());
  conexao_->setText(base + (online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE")));
  definir_cor_label(conexao_, online ? COR_VERDE : COR_VERMELHO);
  dispositivo_->setText(
      online
          ? QStringLiteral("%1 conectado e comunicando com o KDX Korva").arg(status.dispositivo())
          : QStringLiteral("%1 não conectado · ensaios bloqueados até reconectar")
                .arg(status.dispositivo()));
  selo_prensa_->setText(online ? QStringLiteral("PRENSA ONLINE")
                               : QStringLiteral("PRENSA OFFLINE"));
  pintar_selo(selo_prensa_, online ? COR_VERDE : COR_VERMELHO,
              online ? QStringLiteral("#143A2A") : QStringLiteral("#281A1D"));
  canvas_->definir_online(online);
}

}  // namespace korva
