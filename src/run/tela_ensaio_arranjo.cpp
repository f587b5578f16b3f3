// The test screen's arrangement engine: the width and height rules give an arrangement; while
// the screen does not fit its window, it gives up room one concession at a time.
#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "run/tela_ensaio.h"
#include "widgets/botao_arredondado.h"

namespace korva {

namespace {

// The title block's subtitle label (the second label), if any.
QLabel* subtitulo_de(QWidget* bloco) {
  const auto labels = bloco->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  return labels.size() > 1 ? labels[1] : nullptr;
}

void tirar(QLayout* l, QWidget* w) {
  if (l && w) l->removeWidget(w);
}

// Drops every cached size hint under the screen, so a measure reflects the arrangement just
// applied (a change deep inside a card only reaches the outer layouts at the next event loop).
void invalidar_medidas(QWidget* raiz) {
  for (QWidget* w : raiz->findChildren<QWidget*>()) w->updateGeometry();
  for (QLayout* l : raiz->findChildren<QLayout*>()) l->invalidate();
  if (raiz->layout()) raiz->layout()->invalidate();
}

}  // namespace

QSize TelaEnsaio::minimumSizeHint() const {
  const QSize s = QWidget::minimumSizeHint();
  return {s.width(), std::min(s.height(), ALTURA_TELA_MINIMA)};
}

void TelaEnsaio::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layout_ensaio_responsivo(e->size().width(), e->size().height());
}

void TelaEnsaio::aplicar_visibilidade_taxa_ensaio(bool mostrar) {
  if (mostrar == taxa_visivel_ && arranjo_aplicado_) return;
  taxa_visivel_ = mostrar;
  layout_ensaio_responsivo(width(), height());
}

void TelaEnsaio::definir_altura_curva(int altura) {
  if (canvas_curva_->minimumHeight() != altura) canvas_curva_->setMinimumHeight(altura);
}

void TelaEnsaio::aplicar_densidade(int densidade) {
  if (densidade_ == densidade) return;
  densidade_ = densidade;
  // What a short window gives up first: vertical margins by half, then all of them with the
  // subtitles, then the cards' own titles (the chart, the rate caption and each result box still
  // name what they show), at last (the tightest) the room listed in aplicar_minimo. Each value
  // below is {normal, half, tight}.
  const int d = std::clamp(densidade, 0, 2);
  const bool titulos = densidade < 3;
  const bool minimo = densidade >= 4;
  using T = std::array<int, 3>;
  auto m = [d](T lado, T topo, T base) { return QMargins(lado[d], topo[d], lado[d], base[d]); };
  const bool subtitulos = d < 2;
  nota_resultado_->setVisible(subtitulos);
  const int espaco = minimo ? 4 : T{8, 6, 5}[d];
  layout_conteudo_->setContentsMargins(m({32, 32, 16}, {0, 0, 0}, {0, 0, 0}));
  layout_conteudo_->setSpacing(espaco);
  // The footer's place continues the content's column: same sides, the same gap above it.
  layout_base_rodape_->setContentsMargins(m({32, 32, 16}, {espaco, espaco, espaco}, {16, 10, 6}));
  for (QWidget* titulo : {titulo_curva_, titulo_taxa_}) {
    titulo->setVisible(titulos);
    titulo->layout()->setContentsMargins(m({22, 22, 14}, {18, 12, 8}, {10, 6, 4}));
    if (QLabel* sub = subtitulo_de(titulo)) sub->setVisible(subtitulos);
  }
  // Without titles the bodies start at the card's edge: a small top margin instead.
  for (QWidget* corpo : {corpo_curva_, corpo_taxa_}) {
    QMargins mc = m({22, 22, 14}, {0, 0, 0}, {16, 11, 8});
    if (!titulos) mc.setTop(6);
    corpo->layout()->setContentsMargins(mc);
    corpo->layout()->setSpacing(T{4, 3, 2}[d]);
  }
  for (QVBoxLayout* g : grupos_taxa_) g->setSpacing(T{4, 3, 2}[d]);
  if (colunas_taxa_->direction() == QBoxLayout::TopToBottom)
    colunas_taxa_->setSpacing(T{4, 3, 2}[d]);
  cabecalho_resultado_->setVisible(titulos);
  cabecalho_resultado_->layout()->setContentsMargins(m({22, 22, 14}, {14, 10, 6}, {4, 2, 0}));
  QMargins mr = m({6, 6, 4}, {0, 0, 0}, {10, 7, 5});
  if (!titulos) mr.setTop(minimo ? 3 : 5);
  if (minimo) mr.setBottom(3);
  grade_resultados_->setContentsMargins(mr);
  for (QWidget* margem : caixas_resultado_) {
    margem->layout()->setContentsMargins(m({16, 16, 10}, {6, 4, 3}, {6, 4, 3}));
    QWidget* caixa = margem->layout()->itemAt(0)->widget();
    caixa->layout()->setContentsMargins(m({14, 14, 12}, {10, 7, 4}, {10, 7, 4}));
  }
  grade_rodape_->setContentsMargins(m({18, 18, 12}, {12, 9, 6}, {12, 9, 6}));
  grade_rodape_->setVerticalSpacing(T{8, 6, 5}[d]);
  bloco_status_->layout()->setSpacing(T{3, 2, 1}[d]);
  if (cabeca_taxa_->direction() == QBoxLayout::TopToBottom) cabeca_taxa_->setSpacing(T{4, 3, 2}[d]);
  aplicar_minimo(minimo);
}

void TelaEnsaio::aplicar_minimo(bool minimo) {
  if (minimo == minimo_) return;
  minimo_ = minimo;
  // The tightest window: the identification line takes the compact top bar's title place (two
  // lines at most, the whole text in its tooltip); the rate caption goes beside the rate; the
  // reference line (the standard's name and the trend window, both also behind the band shown
  // above it) gives its lines up; the result values are set smaller; the report buttons and the
  // automatic-start line keep only the width their texts need.
  RotuloLinhas* id = identificacao_;
  if (minimo) {
    layout_conteudo_->removeWidget(id);
    id->definir_max_linhas(2);
    topbar_->definir_substituto_titulo(id);
  } else {
    topbar_->definir_substituto_titulo(nullptr);
    id->definir_max_linhas(0);
    layout_conteudo_->insertWidget(0, id);
  }
  id->show();
  cabeca_taxa_->setDirection(minimo ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  cabeca_taxa_->setSpacing(minimo ? 10 : corpo_taxa_->layout()->spacing());
  cabeca_taxa_->setAlignment(legenda_taxa_, minimo ? Qt::AlignVCenter : Qt::Alignment());
  if (minimo)
    cabeca_taxa_->addStretch(1);
  else if (QLayoutItem* item = cabeca_taxa_->takeAt(2))
    delete item;
  referencia_->setVisible(!minimo);
  const std::array<QLabel*, 3> valores = {carga_, forca_, resistencia_};
  for (std::size_t i = 0; i < valores.size(); ++i) {
    valores[i]->setFont(
        fonte(PONTOS_RESULTADOS[i] - (minimo ? REDUCAO_RESULTADOS_MINIMO : 0), true));
    caixa_de(valores[i])->reiniciar();
  }
  relatorio_individual_->setLarguraCaracteres(minimo ? std::nullopt : std::optional<int>(22));
  relatorio_grupo_->setLarguraCaracteres(minimo ? std::nullopt : std::optional<int>(24));
  linha_auto_->setSpacing(minimo ? 6 : 10);
}

void TelaEnsaio::aplicar_arranjo(const ArranjoEnsaio& a) {
  const bool mudou_cartoes = !arranjo_aplicado_ || a.cartoes != arranjo_.cartoes;
  const bool mudou_resultados =
      !arranjo_aplicado_ || a.resultados_uma_linha != arranjo_.resultados_uma_linha;
  const bool mudou_rodape = !arranjo_aplicado_ || a.rodape != arranjo_.rodape;
  const bool mudou_taxa = !arranjo_aplicado_ || a.taxa_em_colunas != arranjo_.taxa_em_colunas;
  arranjo_ = a;
  arranjo_aplicado_ = true;
  topbar_->definir_densidade(std::min(a.nivel, 3));
  aplicar_densidade(a.nivel < 3 ? a.nivel : a.nivel - 1);

  identificacao_->setMaximumWidth(a.quebra_identificacao);
  if (a.quebra_referencia > 0) referencia_->setMaximumWidth(a.quebra_referencia);
  if (taxa_->font().pointSize() != a.pontos_taxa) {
    taxa_->setFont(fonte(a.pontos_taxa, true));
    caixa_de(taxa_)->reiniciar();
  }
  definir_altura_curva(a.altura_curva);

  if (mudou_cartoes) arranjar_cartoes(a);
  if (mudou_resultados) arranjar_resultados(a.resultados_uma_linha);
  if (mudou_rodape) arranjar_rodape(a.rodape);
  if (mudou_taxa) arranjar_taxa_em_colunas(a.taxa_em_colunas);
}

void TelaEnsaio::arranjar_taxa_em_colunas(bool colunas) {
  // Side by side each group has half the width: the two statistics go one under the other.
  colunas_taxa_->setDirection(colunas ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  colunas_taxa_->setSpacing(colunas ? 16 : grupos_taxa_[0]->spacing());
  estatisticas_->setDirection(colunas ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  estatisticas_->setSpacing(colunas ? 0 : 10);
}

void TelaEnsaio::arranjar_cartoes(const ArranjoEnsaio& a) {
  tirar(grade_cartoes_, card_curva_);
  tirar(grade_cartoes_, card_taxa_);
  for (int i = 0; i < 2; ++i) {
    grade_cartoes_->setColumnStretch(i, 0);
    grade_cartoes_->setRowStretch(i, 0);
  }
  grade_cartoes_->setHorizontalSpacing(0);
  grade_cartoes_->setVerticalSpacing(0);
  grade_cartoes_->addWidget(card_curva_, 0, 0);
  grade_cartoes_->setColumnStretch(0, 1);
  switch (a.cartoes) {
    case ArranjoCartoes::SoCurva:
      card_taxa_->hide();
      break;
    case ArranjoCartoes::Empilhados:
      grade_cartoes_->addWidget(card_taxa_, 1, 0);
      grade_cartoes_->setVerticalSpacing(4);
      grade_cartoes_->setRowStretch(0, 1);
      card_taxa_->show();
      break;
    case ArranjoCartoes::LadoALado2x1:
    case ArranjoCartoes::LadoALado3x1:
      grade_cartoes_->addWidget(card_taxa_, 0, 1);
      grade_cartoes_->setHorizontalSpacing(7);
      grade_cartoes_->setColumnStretch(0, a.cartoes == ArranjoCartoes::LadoALado2x1 ? 2 : 3);
      grade_cartoes_->setColumnStretch(1, 1);
      card_taxa_->show();
      break;
  }
}

void TelaEnsaio::arranjar_resultados(bool uma_linha) {
  for (QWidget* c : caixas_resultado_) tirar(grade_resultados_, c);
  for (int i = 0; i < 3; ++i) grade_resultados_->setColumnStretch(i, 0);
  if (uma_linha) {
    for (int i = 0; i < 3; ++i) {
      grade_resultados_->addWidget(caixas_resultado_[i], 0, i);
      grade_resultados_->setColumnStretch(i, 1);
    }
  } else {
    grade_resultados_->addWidget(caixas_resultado_[0], 0, 0);
    grade_resultados_->addWidget(caixas_resultado_[1], 0, 1);
    grade_resultados_->addWidget(caixas_resultado_[2], 1, 0);
    grade_resultados_->setColumnStretch(0, 1);
    grade_resultados_->setColumnStretch(1, 1);
  }
}

void TelaEnsaio::arranjar_rodape(ArranjoRodape rodape) {
  soltar_rodape();
  QGridLayout* g = grade_rodape_;
  switch (rodape) {
    case ArranjoRodape::TresLinhas:
      g->addWidget(bloco_status_, 0, 0, 1, 2);
      g->addWidget(botoes_, 1, 0, 1, 2);
      g->addWidget(relatorios_, 2, 0, 1, 2);
      break;
    case ArranjoRodape::Compacto:
      g->addWidget(bloco_status_, 0, 0, 1, 2);
      g->addWidget(botoes_, 1, 0, 1, 2, Qt::AlignLeft);
      g->addWidget(relatorios_, 2, 0, 1, 2, Qt::AlignLeft);
      break;
    case ArranjoRodape::Apertado:
    case ArranjoRodape::ApertadoGrade:
      g->addWidget(bloco_status_, 0, 0);
      g->addWidget(relatorios_, 0, 1, Qt::AlignRight | Qt::AlignTop);
      if (rodape == ArranjoRodape::ApertadoGrade)
        g->addWidget(botoes_, 1, 0, 1, 2);
      else
        g->addWidget(botoes_, 1, 0, 1, 2, Qt::AlignLeft);
      g->setColumnStretch(0, 1);
      break;
    case ArranjoRodape::DuasLinhas:
      g->addWidget(bloco_status_, 0, 0, 1, 2);
      g->addWidget(botoes_, 1, 0, Qt::AlignLeft);
      g->addWidget(relatorios_, 1, 1, Qt::AlignRight);
      g->setColumnStretch(1, 1);
      break;
    case ArranjoRodape::Lateral:
      g->addWidget(bloco_status_, 0, 0, 2, 1);
      g->addWidget(botoes_, 0, 1, Qt::AlignRight);
      g->addWidget(relatorios_, 1, 1, Qt::AlignRight);
      g->setColumnStretch(0, 1);
      break;
  }
  // Across a narrow window the run buttons go two by two and share its width; the report
  // buttons are stacked there and beside the status of the tightest ones, else side by side.
  const bool estreito =
      rodape == ArranjoRodape::TresLinhas || rodape == ArranjoRodape::ApertadoGrade;
  dispor_botoes_rodape(estreito, estreito || rodape == ArranjoRodape::Apertado);
}

void TelaEnsaio::soltar_rodape() {
  for (QWidget* w : {bloco_status_, botoes_, relatorios_}) tirar(grade_rodape_, w);
  for (QWidget* b : {novo_, iniciar_, finalizar_, salvar_}) tirar(grade_botoes_, b);
  for (QWidget* b : {relatorio_individual_, relatorio_grupo_}) tirar(grade_relatorios_, b);
  for (int i = 0; i < 4; ++i) grade_botoes_->setColumnStretch(i, 0);
  for (int i = 0; i < 2; ++i) {
    grade_rodape_->setColumnStretch(i, 0);
    grade_relatorios_->setColumnStretch(i, 0);
  }
}

void TelaEnsaio::dispor_botoes_rodape(bool dois_a_dois, bool relatorios_empilhados) {
  BotaoArredondado* run[] = {novo_, iniciar_, finalizar_, salvar_};
  for (int i = 0; i < 4; ++i) {
    if (dois_a_dois)
      grade_botoes_->addWidget(run[i], i / 2, i % 2);
    else
      grade_botoes_->addWidget(run[i], 0, i);
  }
  if (dois_a_dois) {
    grade_botoes_->setColumnStretch(0, 1);
    grade_botoes_->setColumnStretch(1, 1);
  }
  grade_relatorios_->addWidget(relatorio_individual_, 0, 0);
  grade_relatorios_->addWidget(relatorio_grupo_, relatorios_empilhados ? 1 : 0,
                               relatorios_empilhados ? 0 : 1);
  if (dois_a_dois) grade_relatorios_->setColumnStretch(0, 1);
}

void TelaEnsaio::atualizar_larguras_minimas() {
  // The cards and the result boxes share their rows by weight alone (their wishes are ignored),
  // but never get less than their contents need.
  QWidget* partes[] = {card_curva_, card_taxa_, caixas_resultado_[0], caixas_resultado_[1],
                       caixas_resultado_[2]};
  for (QWidget* w : partes) {
    if (w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
      w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());
    const int minima = w->minimumSizeHint().width();
    if (w->minimumWidth() != minima) w->setMinimumWidth(minima);
  }
}

void TelaEnsaio::texto_cresceu() {
  // A label's reserved room grew (a wider figure): the cards' minimums are read through layouts
  // that still hold the old measure until the next pass of the event loop, and a card left at
  // its old minimum would cut the text at its right edge. Rare: the room only ever grows.
  invalidar_medidas(this);
  atualizar_larguras_minimas();
}

int TelaEnsaio::altura_conteudo(int largura) {
  QLayout* l = layout_conteudo_;
  return l->hasHeightForWidth() ? l->totalHeightForWidth(largura) : l->totalSizeHint().height();
}

int TelaEnsaio::altura_rodape(int largura) {
  QLayout* l = layout_base_rodape_;
  return l->hasHeightForWidth() ? l->totalHeightForWidth(largura) : l->totalSizeHint().height();
}

int TelaEnsaio::altura_necessaria(int largura) {
  topbar_->aplicar_largura(largura);
  invalidar_medidas(this);
  atualizar_larguras_minimas();
  const int topo = topbar_->hasHeightForWidth() ? topbar_->heightForWidth(largura)
                                                : topbar_->sizeHint().height();
  return topo + altura_conteudo(largura) + altura_rodape(largura);
}

void TelaEnsaio::layout_ensaio_responsivo(int largura, int altura) {
  if (arranjando_) return;
  arranjando_ = true;
  if (altura < 0 && isVisible()) altura = height();
  ArranjoEnsaio a = arranjo_ensaio_por_tamanho(largura, altura, taxa_visivel_);

  // Across: the run and report buttons on one row need about 950 px; narrower, the report
  // buttons go to a row of their own rather than out of the window.
  aplicar_arranjo(a);
  invalidar_medidas(this);
  atualizar_larguras_minimas();
  if (a.rodape == ArranjoRodape::DuasLinhas &&
      layout_base_rodape_->totalMinimumSize().width() > largura) {
    a.rodape = ArranjoRodape::Compacto;
  }

  if (arranjar_para_altura(a, largura, altura)) {
    rolagem_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    conteudo_->setMinimumHeight(0);
  } else {
    rolar_como_ultimo_recurso(a, largura);
  }
  for (CaixaRotulo* c : caixas_estaveis_) c->reiniciar();
  // Applied now, so the new arrangement is what the next paint shows.
  invalidar_medidas(this);
  atualizar_larguras_minimas();
  if (layout()) layout()->activate();
  arranjando_ = false;
}

bool TelaEnsaio::arranjar_para_altura(ArranjoEnsaio& a, int largura, int altura) {
  // The rules first; then, only while the screen does not fit, one concession at a time.
  const int alvo = a.altura_curva;
  for (int nivel = 0; nivel <= 5; ++nivel) {
    a.nivel = nivel;
    a.altura_curva = alvo;
    if (nivel >= 4) {
      // A short window cannot afford the rows the narrow arrangements add: the result boxes
      // go on one row and the report buttons beside the status. Below 720 px the cards stay
      // stacked and the run buttons two by two: side by side they would not fit the width.
      if (a.rodape == ArranjoRodape::TresLinhas) a.rodape = ArranjoRodape::ApertadoGrade;
      a.taxa_em_colunas = a.cartoes == ArranjoCartoes::Empilhados;
      if (a.rodape == ArranjoRodape::Compacto) a.rodape = ArranjoRodape::Apertado;
      if (!a.resultados_uma_linha) {
        a.resultados_uma_linha = true;
        aplicar_arranjo(a);
        invalidar_medidas(this);
        atualizar_larguras_minimas();
        if (layout_conteudo_->totalMinimumSize().width() > largura) a.resultados_uma_linha = false;
      }
    }
    aplicar_arranjo(a);
    int necessaria = altura_necessaria(largura);
    if (altura < 0 || necessaria <= altura) return true;
    // Then the curve gives up height, down to the rules' smallest (lower only when tightest).
    const int piso = nivel < 5 ? std::min(alvo, ALTURA_CURVA_MINIMA_REGRAS) : ALTURA_CURVA_MINIMA;
    for (int tentativa = 0; tentativa < 3 && a.altura_curva > piso; ++tentativa) {
      a.altura_curva = std::max(piso, a.altura_curva - (necessaria - altura));
      aplicar_arranjo(a);
      necessaria = altura_necessaria(largura);
      if (necessaria <= altura) return true;
    }
  }
  return false;
}

void TelaEnsaio::rolar_como_ultimo_recurso(ArranjoEnsaio& a, int largura) {
  // Nothing smaller is readable: the content keeps the tightest arrangement and scrolls.
  a.nivel = 6;
  a.altura_curva = ALTURA_CURVA_MINIMA_REGRAS;
  aplicar_arranjo(a);
  rolagem_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  invalidar_medidas(this);
  conteudo_->setMinimumHeight(
      altura_conteudo(largura - rolagem_->verticalScrollBar()->sizeHint().width()));
}

}  // namespace korva
