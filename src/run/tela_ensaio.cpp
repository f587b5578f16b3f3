/*
 * Builds the test screen and keeps it equal to the run's view. The constructor creates the header,
 * the scrolling cards and the fixed footer, then registers the screen as an observer of the run;
 * from then on renderizar copies the view's texts, colours and button states into the widgets,
 * while the curve is read straight from the run's histories when it repaints. Buttons go the other
 * way: they call the controller or emit a signal, after a question where a run could be discarded.
 * The screen holds references to the controller and its run, so both must outlive it.
 */
#include "run/tela_ensaio.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/paleta.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"

namespace korva {

namespace {

// Adds a padded body to the given row of the card's grid and lets that row take the spare height.
// The cast needs the card's layout to be a QGridLayout. Callers get the body widget itself back
// through parentWidget() of the returned layout.
QVBoxLayout* corpo_card(QFrame* card, int linha) {
  auto* corpo = new QWidget(card);
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(22, 0, 22, 16);
  v->setSpacing(4);
  static_cast<QGridLayout*>(card->layout())->addWidget(corpo, linha, 0);
  static_cast<QGridLayout*>(card->layout())->setRowStretch(linha, 1);
  return v;
}

// A result box in the result card's row: COR_CARD_2 with a COR_BORDA border, the title in Arial
// 7 bold and the value in Arial `tamanho` bold. Returns the value label; the box's outer widget
// (the grid cell) is its label's box's parent's parent.
QLabel* criar_resultado_horizontal(QGridLayout* grade, int coluna, const QString& titulo,
                                   const QString& valor, int tamanho,
                                   std::vector<CaixaRotulo*>& caixas,
                                   QLabel** rotulo_titulo = nullptr) {
  // The outer widget exists to hold the 16 and 6 pixel gaps, so the painted border is drawn inside
  // them and not at the cell's edge. The grid must already belong to a widget, since that widget
  // becomes the parent.
  auto* margem = new QWidget(grade->parentWidget());
  auto* h = new QHBoxLayout(margem);
  h->setContentsMargins(16, 6, 16, 6);
  h->setSpacing(0);
  auto* caixa =
      new QuadroPintado(margem, QString::fromLatin1(COR_CARD_2), QString::fromLatin1(COR_BORDA));
  h->addWidget(caixa);
  auto* v = new QVBoxLayout(caixa);
  v->setContentsMargins(14, 10, 14, 10);
  v->setSpacing(2);
  QLabel* t = rotulo(caixa, titulo, fonte(7, true), COR_TEXTO_SECUNDARIO);
  if (rotulo_titulo) *rotulo_titulo = t;
  v->addWidget(t);
  // rotulo_estavel is handed the shared list, and the lines below take its last entry as this
  // label's box. Nothing else may be appended to the list in between.
  QLabel* l = rotulo_estavel(caixa, fonte(tamanho, true), COR_TEXTO, caixas);
  l->setText(valor);
  caixas.back()->reiniciar();
  v->addWidget(caixas.back());
  grade->addWidget(margem, 0, coluna);
  return l;
}

}  // namespace

// ---- screen ---------------------------------------------------------------------------------

TelaEnsaio::TelaEnsaio(QWidget* parent, ControladorEnsaio& controlador,
                       std::function<void()> abrir_inicio,
                       const std::function<void(QLabel*)>& registrar_status)
    : QWidget(parent), controlador_(controlador), execucao_(controlador.execucao()) {
  // The default way to show an error; definir_apresentador_erro can replace it. It is set first,
  // so erro_ensaio has something to call from the start.
  apresentador_ = [this](const QString& titulo, const QString& texto) {
    avisar(this, titulo, texto, TipoDialogo::Erro);
  };

  preencher_fundo(this, COR_FUNDO);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  topbar_ = criar_topbar(this, QStringLiteral("Painel de ensaio"),
                         QStringLiteral("Aquisição, curva de ruptura e velocidade de "
                                        "carregamento em tempo real."),
                         true, std::move(abrir_inicio), registrar_status);
  // Inserted only when the bar is not in the layout yet, which keeps it from being added twice,
  // and at index 0 so that it stays above the scroll area.
  if (v->indexOf(topbar_) < 0) v->insertWidget(0, topbar_);
  // Queued, so the new arrangement is computed from the event loop after the bar has finished its
  // own change, not from inside it.
  connect(
      topbar_, &TopBar::arranjo_alterado, this,
      [this] { layout_ensaio_responsivo(width(), height()); }, Qt::QueuedConnection);

  // The content sits in a scroll area that only scrolls as the last resort of a window too
  // small for the tightest arrangement; otherwise its bar is off and the content fits.
  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAlwaysOff);
  v->addWidget(rolagem_, 1);

  // Created without a parent; the setWidget call below makes the scroll area its owner.
  conteudo_ = new QWidget;
  conteudo_->setAutoFillBackground(false);
  layout_conteudo_ = new QVBoxLayout(conteudo_);
  layout_conteudo_->setContentsMargins(32, 0, 32, 0);
  layout_conteudo_->setSpacing(8);

  identificacao_ = new RotuloLinhas(conteudo_);
  identificacao_->setFont(fonte(9, true));
  identificacao_->setWordWrap(true);
  definir_cor_label(identificacao_, COR_TEXTO_SECUNDARIO);
  layout_conteudo_->addWidget(identificacao_);

  grade_cartoes_ = new QGridLayout;
  grade_cartoes_->setContentsMargins(0, 0, 0, 0);
  // The two builders only create their cards and fill them. Neither adds its card to
  // grade_cartoes_, so the placement in the grid is a separate step.
  montar_card_curva(conteudo_);
  montar_card_taxa(conteudo_);
  // The curve's row takes whatever height the window has to spare.
  layout_conteudo_->addLayout(grade_cartoes_, 1);

  montar_card_resultado(conteudo_);
  layout_conteudo_->addWidget(card_resultado_);
  // Done once the content has its layout and cards: Qt wants the layout in place before setWidget,
  // or the content may not become visible.
  rolagem_->setWidget(conteudo_);

  // The footer holds the run's controls: it stays under the scroll area, so even the last
  // resort of a tiny window scrolls only the cards, never a button out of view.
  base_rodape_ = new QWidget(this);
  layout_base_rodape_ = new QVBoxLayout(base_rodape_);
  layout_base_rodape_->setContentsMargins(32, 8, 32, 16);
  montar_rodape(base_rodape_);
  layout_base_rodape_->addWidget(rodape_);
  v->addWidget(base_rodape_);

  // Has to follow the card builders, which fill caixas_estaveis_; a box added after this loop
  // would grow without the screen hearing of it. It also means that growth during construction
  // calls nothing.
  for (CaixaRotulo* c : caixas_estaveis_) c->cresceu = [this] { texto_cresceu(); };
  // Registered only after every widget that renderizar writes to exists, because a notification
  // may arrive from here on.
  execucao_.adicionar_observador(this);
  connect(&controlador_, &ControladorEnsaio::ensaio_aberto, this,
          [this] { mostrar_ensaio_aberto(); });
  // setChecked does not emit `clicked`: the box follows the settings file, not the other way.
  check_auto_->setChecked(controlador_.inicio_automatico_ligado());
  // Observers hear of later changes only, so the state the run already has is drawn once by hand.
  renderizar();
  layout_ensaio_responsivo(width(), -1);
}

// The run outlives the screen and would otherwise go on calling a destroyed observer.
TelaEnsaio::~TelaEnsaio() { execucao_.remover_observador(this); }

// Builds the curve card: title in row 0, body with the chart canvas in row 1. The canvas keeps no
// samples of its own but asks the run for them through the source function.
void TelaEnsaio::montar_card_curva(QWidget* pai) {
  card_curva_ = criar_card(pai);
  titulo_curva_ = criar_titulo_card(card_curva_, QStringLiteral("CURVA DO ENSAIO"),
                                    QStringLiteral("Resistência à compressão × tempo"));
  auto* v = corpo_card(card_curva_, 1);
  corpo_curva_ = v->parentWidget();
  canvas_curva_ = new GraficoEnsaio(corpo_curva_, TITULO_GRAFICO_ENSAIO);
  // Read at every repaint: a sample costs no copy and no layout, only this canvas's repaint.
  const ExecucaoEnsaio* run = &execucao_;
  // The spans only view the run's vectors, whose storage may move when a sample is appended, so
  // they are good for the repaint that asked for them and must not be kept. The lambda captures
  // the run and not the screen.
  canvas_curva_->definir_fonte(
      [run](std::span<const double>& tempos, std::span<const double>& resistencias) {
        tempos = run->estado().historico_tempo;
        resistencias = run->estado().historico_mpa;
      });
  v->addWidget(canvas_curva_);
}

// Builds the rate card from box layouts kept as members, because their direction can be changed
// later: caption and rate, the two groups, and the statistics row. The texts start empty here and
// come from renderizar.
void TelaEnsaio::montar_card_taxa(QWidget* pai) {
  card_taxa_ = criar_card(pai);
  titulo_taxa_ = criar_titulo_card(card_taxa_, QStringLiteral("VELOCIDADE DE CARREGAMENTO"),
                                   QStringLiteral("Monitoramento em tempo real"));
  auto* v = corpo_card(card_taxa_, 1);
  QWidget* corpo = v->parentWidget();
  corpo_taxa_ = corpo;
  auto& caixas = caixas_estaveis_;
  // The caption sits over the rate, or beside it in the tightest window.
  cabeca_taxa_ = new QBoxLayout(QBoxLayout::TopToBottom);
  cabeca_taxa_->setSpacing(4);
  legenda_taxa_ = rotulo(corpo, QStringLiteral("TAXA ATUAL"), fonte(8, true), COR_TEXTO_SECUNDARIO);
  cabeca_taxa_->addWidget(legenda_taxa_);
  taxa_ = rotulo_estavel(corpo, fonte(22, true), COR_TEXTO, caixas);
  // The layout receives the label's box, not the label. The same holds for the mean and the
  // in-band time below; adding the label itself would take it out of its box.
  cabeca_taxa_->addWidget(caixa_de(taxa_));
  // Two groups, one under the other; a short window that stacks the card under the curve puts
  // them side by side (the rate and its guidance; the gauge and its statistics).
  colunas_taxa_ = new QBoxLayout(QBoxLayout::TopToBottom);
  colunas_taxa_->setSpacing(4);
  v->addLayout(colunas_taxa_);
  auto* leitura = new QVBoxLayout;
  auto* medidor = new QVBoxLayout;
  // Kept in reading order, rate and guidance first, then gauge and statistics. The equal stretch
  // of 1 gives both groups the same share when they sit side by side.
  grupos_taxa_ = {leitura, medidor};
  for (QVBoxLayout* g : grupos_taxa_) {
    g->setSpacing(4);
    colunas_taxa_->addLayout(g, 1);
  }
  leitura->addLayout(cabeca_taxa_);
  faixa_ = rotulo_quebravel(corpo, fonte(8), COR_TEXTO_SECUNDARIO);
  leitura->addWidget(faixa_);
  orientacao_ = rotulo_quebravel(corpo, fonte(10, true), COR_TEXTO_SECUNDARIO);
  leitura->addWidget(orientacao_);
  tendencia_ = rotulo_quebravel(corpo, fonte(8), COR_TEXTO_SECUNDARIO);
  leitura->addWidget(tendencia_);
  canvas_medidor_ = new CanvasMedidorTaxa(corpo);
  medidor->addWidget(canvas_medidor_);
  estatisticas_ = new QBoxLayout(QBoxLayout::LeftToRight);
  estatisticas_->setSpacing(10);
  media_ = rotulo_estavel(corpo, fonte(8), COR_TEXTO, caixas);
  dentro_faixa_ = rotulo_estavel(corpo, fonte(8), COR_TEXTO, caixas);
  estatisticas_->addWidget(caixa_de(media_));
  // Pushes the mean to the left edge and the time within the band to the right one.
  estatisticas_->addStretch(1);
  estatisticas_->addWidget(caixa_de(dentro_faixa_));
  medidor->addLayout(estatisticas_);
  referencia_ = rotulo_quebravel(corpo, fonte(7), COR_TEXTO_SECUNDARIO);
  medidor->addWidget(referencia_);
  // This stretch and the card's own below it collect the spare height at the bottom, so the texts
  // stay together at the top instead of spreading out.
  medidor->addStretch(1);
  v->addStretch(1);
}

// Builds the result card: a heading row and, under it, a grid with one box each for load, force
// and strength. The first values come from the run's view, so the boxes are not blank before the
// first notification.
void TelaEnsaio::montar_card_resultado(QWidget* pai) {
  card_resultado_ = criar_card(pai);
  auto* grade = static_cast<QGridLayout*>(card_resultado_->layout());
  cabecalho_resultado_ = new QWidget(card_resultado_);
  auto* h = new QHBoxLayout(cabecalho_resultado_);
  h->setContentsMargins(22, 14, 22, 4);
  h->setSpacing(12);
  h->addWidget(rotulo(cabecalho_resultado_, QStringLiteral("RESULTADO DO ENSAIO"), fonte(10, true),
                      COR_AMARELO));
  nota_resultado_ =
      rotulo(cabecalho_resultado_, QStringLiteral("Picos registrados durante a ruptura"), fonte(8),
             COR_TEXTO_SECUNDARIO);
  h->addWidget(nota_resultado_);
  h->addStretch(1);
  grade->addWidget(cabecalho_resultado_, 0, 0);

  auto* caixas = new QWidget(card_resultado_);
  grade_resultados_ = new QGridLayout(caixas);
  grade_resultados_->setContentsMargins(6, 0, 6, 10);
  grade_resultados_->setSpacing(0);
  auto& estaveis = caixas_estaveis_;
  const VistaEnsaio& vista = execucao_.vista();
  // Only this box hands back its title label, since renderizar rewrites the load's title; the
  // titles of the other two are fixed.
  carga_ =
      criar_resultado_horizontal(grade_resultados_, 0, vista.titulo_carga.texto, vista.carga_maxima,
                                 PONTOS_RESULTADOS[0], estaveis, &titulo_carga_);
  forca_ = criar_resultado_horizontal(grade_resultados_, 1, QStringLiteral("FORÇA MÁXIMA"),
                                      vista.forca_maxima, PONTOS_RESULTADOS[1], estaveis);
  resistencia_ =
      criar_resultado_horizontal(grade_resultados_, 2, QStringLiteral("RESISTÊNCIA MÁXIMA"),
                                 vista.resistencia_maxima, PONTOS_RESULTADOS[2], estaveis);
  int i = 0;
  // The list must follow the column order, because entry i of caixas_resultado_ stands for column
  // i. From the label's box, the first parent is the painted frame and the second the outer widget
  // that is the grid cell.
  for (QLabel* l : {carga_, forca_, resistencia_})
    caixas_resultado_[i++] = caixa_de(l)->parentWidget()->parentWidget();
  grade->addWidget(caixas, 1, 0);
}

// Creates the footer's three blocks, status, run buttons and reports, each a child of the footer.
// None is added to grade_rodape_ here, nor are the buttons added to their own grids; the blocks
// and grids are kept as members so that the arrangement can be set elsewhere.
void TelaEnsaio::montar_rodape(QWidget* pai) {
  rodape_ = new QuadroPintado(pai, QString::fromLatin1(COR_PAINEL), QString::fromLatin1(COR_BORDA));
  grade_rodape_ = new QGridLayout(rodape_);
  grade_rodape_->setContentsMargins(18, 12, 18, 12);
  grade_rodape_->setHorizontalSpacing(16);
  grade_rodape_->setVerticalSpacing(8);

  bloco_status_ = new QWidget(rodape_);
  auto* v = new QVBoxLayout(bloco_status_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(3);
  status_ = rotulo_quebravel(bloco_status_, fonte(11, true), COR_TEXTO);
  v->addWidget(status_);
  linha_resultado_ = rotulo_quebravel(bloco_status_, fonte(8), COR_TEXTO_SECUNDARIO);
  v->addWidget(linha_resultado_);
  auto* auto_linha = new QHBoxLayout;
  linha_auto_ = auto_linha;
  auto_linha->setSpacing(10);
  check_auto_ = new QCheckBox(QStringLiteral("INÍCIO AUTOMÁTICO"), bloco_status_);
  check_auto_->setFont(fonte(8, true));
  estilizar_caixa_selecao(check_auto_);
  check_auto_->setCursor(Qt::PointingHandCursor);
  // Fixed in both directions, so spare width in the row goes to the stretch at its end and not to
  // the check box.
  check_auto_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(check_auto_, &QCheckBox::clicked, this,
          [this](bool ligado) { controlador_.alternar_inicio_automatico(ligado); });
  auto_linha->addWidget(check_auto_);
  // Wraps rather than being cut when the automatic start's status is long.
  status_auto_ = rotulo_quebravel(bloco_status_, fonte(8, true), COR_TEXTO_SECUNDARIO);
  auto_linha->addWidget(status_auto_, 0);
  QFont sublinhada = fonte(8, true);
  sublinhada.setUnderline(true);
  link_ajustar_ = rotulo(bloco_status_, QStringLiteral("AJUSTAR"), sublinhada, COR_AMARELO);
  link_ajustar_->setCursor(Qt::PointingHandCursor);
  link_ajustar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  // A QLabel has no clicked signal, so the screen watches the label's events and handles the click
  // in eventFilter.
  link_ajustar_->installEventFilter(this);
  auto_linha->addWidget(link_ajustar_);
  auto_linha->addStretch(1);
  v->addLayout(auto_linha);

  botoes_ = new QWidget(rodape_);
  grade_botoes_ = new QGridLayout(botoes_);
  grade_botoes_->setContentsMargins(0, 0, 0, 0);
  grade_botoes_->setSpacing(8);
  // The question comes first and a refusal leaves the run untouched. The controller goes back to a
  // new test before the signal is emitted, so whoever reacts to it finds that already done.
  novo_ = botao_korva(
      botoes_, QStringLiteral("← NOVO"),
      [this] {
        if (!confirmar_descarte(AcaoDescarte::Sair)) return;
        controlador_.voltar_novo_ensaio();
        Q_EMIT novo_solicitado();
      },
      false, 10);
  // Asks with the restart wording; when the controller has nothing to ask, the test starts at
  // once.
  iniciar_ = botao_korva(
      botoes_, QStringLiteral("▶ INICIAR"),
      [this] {
        if (confirmar_descarte(AcaoDescarte::Reiniciar)) controlador_.iniciar_ensaio();
      },
      true, 12);
  // Finishing asks nothing, so the button acts on the first press.
  finalizar_ = botao_korva(
      botoes_, QStringLiteral("■ FINALIZAR"), [this] { controlador_.finalizar_ensaio(); }, false,
      13, true);
  salvar_ = botao_korva(
      botoes_, QStringLiteral("SALVAR"), [this] { controlador_.salvar(); }, false, 10);
  // A click leaves no focus on the run buttons, so a later Space or Return cannot press one
  // again; Tab still reaches them.
  for (BotaoArredondado* b : {novo_, iniciar_, finalizar_, salvar_})
    b->setFocusPolicy(Qt::TabFocus);

  relatorios_ = new QWidget(rodape_);
  grade_relatorios_ = new QGridLayout(relatorios_);
  grade_relatorios_->setContentsMargins(0, 0, 0, 0);
  grade_relatorios_->setSpacing(8);
  // Both report buttons start without a caption; renderizar sets it from the view, which changes
  // between single and group wording after a save.
  relatorio_individual_ = botao_korva(
      relatorios_, QString(), [this] { Q_EMIT relatorio_individual_solicitado(); }, false, 22);
  relatorio_grupo_ = botao_korva(
      relatorios_, QString(), [this] { Q_EMIT relatorio_grupo_solicitado(); }, false, 24);
}

// Acts on the release of the left button over the AJUSTAR label and returns true to stop the event
// there. Everything else goes on to the base class, so the label's other events keep their normal
// handling.
bool TelaEnsaio::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == link_ajustar_ && evento->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
    Q_EMIT ajustar_inicio_automatico_solicitado();
    return true;
  }
  return QWidget::eventFilter(alvo, evento);
}

QString TelaEnsaio::texto_identificacao() const { return identificacao_->texto_completo(); }

void TelaEnsaio::definir_identificacao(const QString& texto) {
  identificacao_->definir_texto(texto);
}

// Returns true when the action may go ahead: either the controller has no question to ask or the
// operator chose to discard.
bool TelaEnsaio::confirmar_descarte(AcaoDescarte acao) {
  const std::optional<PerguntaDescarte> p = controlador_.pergunta_descarte(acao);
  if (!p) return true;
  PedidoDialogo d;
  d.tipo = TipoDialogo::Pergunta;
  d.titulo = p->titulo;
  d.texto = p->texto;
  // The order fixes the indexes used below: 0 keeps the test, 1 discards it. Default and cancel
  // both point to 0, so confirming without looking or dismissing the dialog keeps the data, and
  // only an explicit 1 lets the action through.
  d.botoes = {p->manter, p->descartar};
  d.padrao = 0;
  d.cancelar = 0;
  d.perigo = 1;
  return mostrar_dialogo(this, d) == 1;
}

void TelaEnsaio::mostrar_ensaio_aberto() {
  // The screen opens with the focus on no button: a stray key does nothing.
  if (isVisible()) setFocus(Qt::OtherFocusReason);
  // These steps refresh what renderizar does not cover: the identification line, whether this test
  // shows the loading rate, and the curve of the newly opened run.
  definir_identificacao(controlador_.identificacao());
  aplicar_visibilidade_taxa_ensaio(controlador_.dados_ensaio().mostrar_taxa_carregamento);
  desenhar_grafico();
}

// An empty function is ignored and the current presenter kept, so erro_ensaio can call it without
// a check.
void TelaEnsaio::definir_apresentador_erro(ApresentadorErro apresentador) {
  if (apresentador) apresentador_ = std::move(apresentador);
}

// Copies the whole view each time instead of tracking what changed. The view is the only source: a
// text or enabled state set directly on one of these widgets is lost at the next call, so changes
// belong in the run's view.
void TelaEnsaio::renderizar() {
  const VistaEnsaio& v = execucao_.vista();
  pintar(status_, v.status);
  linha_resultado_->setText(v.linha_resultado);
  pintar(titulo_carga_, v.titulo_carga);
  carga_->setText(v.carga_maxima);
  forca_->setText(v.forca_maxima);
  resistencia_->setText(v.resistencia_maxima);
  pintar(status_auto_, v.status_inicio_automatico);
  // SALVAR, the individual report and the group report each follow a flag of their own; a lone
  // saved test can have its individual report enabled while the group one stays off.
  salvar_->setEnabled(v.salvar_habilitado);
  relatorio_individual_->setText(v.legenda_relatorio_individual);
  relatorio_grupo_->setText(v.legenda_relatorio_grupo);
  relatorio_individual_->setEnabled(v.relatorios_habilitados);
  relatorio_grupo_->setEnabled(v.relatorio_grupo_habilitado);

  const VistaTaxa& t = v.taxa;
  taxa_->setText(t.taxa);
  faixa_->setText(t.faixa);
  pintar(orientacao_, t.orientacao);
  pintar(tendencia_, t.tendencia);
  media_->setText(t.media);
  dentro_faixa_->setText(t.dentro_faixa);
  referencia_->setText(t.referencia);
  // The gauge takes the numbers and not the formatted texts, since it has to place the rate and
  // the band on its scale. Without band limits it draws only the track.
  canvas_medidor_->definir(t.medidor_taxa, t.medidor_min, t.medidor_max);
}

// Needs only a repaint, because the canvas fetches the histories again through its source.
void TelaEnsaio::curva_alterada() { canvas_curva_->redesenhar(); }

void TelaEnsaio::desenhar_grafico() { canvas_curva_->redesenhar(); }

// The run reports its errors here, and the presenter decides how they appear: an error dialog
// unless another one was set.
void TelaEnsaio::erro_ensaio(const QString& titulo, const QString& texto) {
  apresentador_(titulo, texto);
}

}  // namespace korva
