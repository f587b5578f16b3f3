#include "run/tela_ensaio.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <exception>
#include <iostream>

#include "base/paleta.h"
#include "run/medidor_taxa.h"
#include "widgets/botao_arredondado.h"

namespace korva {

namespace {

QFont fonte(int pontos, bool negrito = false) {
  return QFont(QStringLiteral("Arial"), pontos, negrito ? QFont::Bold : QFont::Normal);
}

QLabel* rotulo(QWidget* pai, const QString& texto, const QFont& f, const QString& cor) {
  auto* l = new QLabel(texto, pai);
  l->setFont(f);
  definir_cor_label(l, cor);
  return l;
}

// A label that wraps only when the room is short: it asks for its text on one line, where a
// plain word-wrapped label asks for a narrower block and wraps even with room to spare.
class RotuloQuebravel : public QLabel {
 public:
  using QLabel::QLabel;
  QSize sizeHint() const override {
    const QSize base = QLabel::sizeHint();
    if (text().isEmpty()) return base;
    const QMargins m = contentsMargins();
    const int w = std::max(base.width(), fontMetrics().horizontalAdvance(text()) + m.left() +
                                             m.right() + 2 * margin() + 1);
    return {w, heightForWidth(w)};
  }
  // The layouts ask for the height at the width they would give, but a label capped narrower
  // (a wrap width) only gets its cap, and wraps at it.
  int heightForWidth(int w) const override {
    return QLabel::heightForWidth(std::min(w, maximumWidth()));
  }
};

// A wrapping label that may be limited to a number of lines: the last one shown then ends in an
// ellipsis and the whole text goes to the tooltip.
class RotuloLinhas : public RotuloQuebravel {
 public:
  using RotuloQuebravel::RotuloQuebravel;
  const QString& texto_completo() const { return completo_; }
  void definir_texto(const QString& texto) {
    completo_ = texto;
    mostrar();
  }
  void definir_max_linhas(int linhas) {
    if (linhas == max_linhas_) return;
    max_linhas_ = linhas;
    mostrar();
    updateGeometry();
  }
  int heightForWidth(int w) const override {
    w = std::min(w, maximumWidth());
    if (max_linhas_ <= 0) return QLabel::heightForWidth(w);
    const QMargins m = contentsMargins();
    const int linhas = int(std::min<qsizetype>(inicios_de_linha(w).size(), max_linhas_));
    return std::max(1, linhas) * fontMetrics().lineSpacing() + m.top() + m.bottom();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    mostrar();
    QLabel::resizeEvent(e);
  }

 private:
  int largura_texto(int w) const {
    const QMargins m = contentsMargins();
    return std::max(1, w - m.left() - m.right());
  }
  // Where each line starts when the whole text wraps at `w`.
  QList<int> inicios_de_linha(int w) const {
    QList<int> inicios;
    QTextLayout layout(completo_, font());
    layout.beginLayout();
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
      linha.setLineWidth(largura_texto(w));
      inicios.push_back(linha.textStart());
    }
    layout.endLayout();
    return inicios;
  }
  void mostrar() {
    QString texto = completo_;
    const QList<int> inicios = max_linhas_ > 0 ? inicios_de_linha(width()) : QList<int>{};
    if (inicios.size() > max_linhas_ && max_linhas_ > 0) {
      QStringList linhas;
      for (int i = 0; i + 1 < max_linhas_; ++i)
        linhas << completo_.mid(inicios[i], inicios[i + 1] - inicios[i]).trimmed();
      linhas << fontMetrics().elidedText(completo_.mid(inicios[max_linhas_ - 1]).trimmed(),
                                         Qt::ElideRight, largura_texto(width()));
      texto = linhas.join(QLatin1Char('\n'));
    }
    const QString dica = texto == completo_ ? QString() : completo_;
    if (toolTip() != dica) setToolTip(dica);
    if (text() != texto) setText(texto);
  }

  QString completo_;
  int max_linhas_ = 0;
};

QLabel* rotulo_quebravel(QWidget* pai, const QFont& f, const QString& cor) {
  auto* l = new RotuloQuebravel(pai);
  l->setFont(f);
  l->setWordWrap(true);
  definir_cor_label(l, cor);
  return l;
}

// Setting a palette repaints the label; most refreshes change no colour, so skip those.
void pintar(QLabel* l, const QString& texto, const QString& cor) {
  l->setText(texto);
  if (l->palette().color(QPalette::WindowText) != QColor(cor)) definir_cor_label(l, cor);
}

void pintar(QLabel* l, const TextoCor& t) { pintar(l, t.texto, t.cor); }

// A frame with a face and a 1 px border painted by hand, like the cards.
class QuadroPintado : public QFrame {
 public:
  QuadroPintado(QWidget* pai, const char* face, const char* borda)
      : QFrame(pai), face_(face), borda_(borda) {
    setContentsMargins(1, 1, 1, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), borda_);
    p.fillRect(rect().adjusted(1, 1, -1, -1), face_);
  }

 private:
  QColor face_, borda_;
};

// Holds a label whose text changes with every sample (rate, peaks) and keeps the space it has
// reserved for it: a new text is only repainted, and the screen is laid out again only when a
// text needs more room than any before it. Without this, every sample would lay out the whole
// screen again.
class CaixaRotulo : public QWidget {
 public:
  CaixaRotulo(QWidget* pai, QLabel* rotulo) : QWidget(pai), rotulo_(rotulo) {
    rotulo_->setParent(this);
    rotulo_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    reserva_ = rotulo_->sizeHint();
  }
  QSize sizeHint() const override { return reserva_; }
  QSize minimumSizeHint() const override { return reserva_; }
  // Back to the current text's size (after a change of font or arrangement).
  void reiniciar() {
    reserva_ = rotulo_->sizeHint();
    updateGeometry();
  }

 protected:
  bool event(QEvent* e) override {
    // The label asks its parent for room when its text changes.
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) conferir();
    return QWidget::event(e);
  }
  void resizeEvent(QResizeEvent*) override { rotulo_->setGeometry(rect()); }

 private:
  void conferir() {
    const QSize s = rotulo_->sizeHint();
    if (s.width() <= reserva_.width() && s.height() == reserva_.height()) return;
    reserva_ = QSize(std::max(s.width(), reserva_.width()), s.height());
    updateGeometry();
    if (cresceu) cresceu();
  }

 public:
  std::function<void()> cresceu;  // told when the reserved room grew

 private:
  QLabel* rotulo_;
  QSize reserva_;
};

QLabel* rotulo_estavel(QWidget* pai, const QFont& f, const QString& cor,
                       std::vector<QWidget*>& caixas) {
  QLabel* l = rotulo(pai, QString(), f, cor);
  caixas.push_back(new CaixaRotulo(pai, l));
  return l;
}

QWidget* caixa_de(QLabel* l) { return l->parentWidget(); }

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
                                   std::vector<QWidget*>& caixas) {
  auto* margem = new QWidget(grade->parentWidget());
  auto* h = new QHBoxLayout(margem);
  h->setContentsMargins(16, 6, 16, 6);
  h->setSpacing(0);
  auto* caixa = new QuadroPintado(margem, COR_CARD_2, COR_BORDA);
  h->addWidget(caixa);
  auto* v = new QVBoxLayout(caixa);
  v->setContentsMargins(14, 10, 14, 10);
  v->setSpacing(2);
  v->addWidget(rotulo(caixa, titulo, fonte(7, true), COR_TEXTO_SECUNDARIO));
  QLabel* l = rotulo_estavel(caixa, fonte(tamanho, true), COR_TEXTO, caixas);
  l->setText(valor);
  static_cast<CaixaRotulo*>(caixas.back())->reiniciar();
  v->addWidget(caixas.back());
  grade->addWidget(margem, 0, coluna);
  return l;
}

// The title block's subtitle label (the second label), if any.
QLabel* subtitulo_de(QWidget* bloco) {
  const auto labels = bloco->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  return labels.size() > 1 ? labels[1] : nullptr;
}

void tirar(QLayout* l, QWidget* w) {
  if (l && w) l->removeWidget(w);
}

constexpr int ALTURA_CURVA_MINIMA_REGRAS = 145;  // the smallest height the rules give the curve
constexpr int ALTURA_CURVA_MINIMA = 100;         // never lower, even in the tightest window
// The result values' font sizes: load, force, stress. The tightest window sets them smaller.
constexpr std::array<int, 3> PONTOS_RESULTADOS = {18, 16, 20};
constexpr int REDUCAO_RESULTADOS_MINIMO = 3;

}  // namespace

ArranjoEnsaio arranjo_ensaio_por_tamanho(int w, int h, bool taxa_visivel) {
  ArranjoEnsaio a;
  a.quebra_identificacao = std::max(360, w - 75);
  if (h >= 0 && h < 620) {
    a.altura_curva = 145;
    a.pontos_taxa = 17;
  } else if (h >= 0 && h < 740) {
    a.altura_curva = 175;
    a.pontos_taxa = 19;
  } else {
    a.altura_curva = 215;
    a.pontos_taxa = 22;
  }
  if (!taxa_visivel) {
    a.cartoes = ArranjoCartoes::SoCurva;
    a.quebra_referencia = 0;
  } else if (w < 720) {
    a.cartoes = ArranjoCartoes::Empilhados;
    a.curva_estica = true;
    a.quebra_referencia = std::max(300, w - 110);
  } else if (w < 840) {
    a.cartoes = ArranjoCartoes::LadoALado2x1;
    a.quebra_referencia = 190;
  } else {
    a.cartoes = ArranjoCartoes::LadoALado3x1;
    a.quebra_referencia = 280;
  }
  a.resultados_uma_linha = w >= 730;
  a.rodape = w < 720 ? ArranjoRodape::TresLinhas
                     : (w < 920 ? ArranjoRodape::DuasLinhas : ArranjoRodape::Lateral);
  return a;
}

// ---- canvases -------------------------------------------------------------------------------

CanvasMedidorTaxa::CanvasMedidorTaxa(QWidget* parent) : QWidget(parent) {
  setFixedHeight(28);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CanvasMedidorTaxa::definir(double taxa, std::optional<double> min, std::optional<double> max) {
  if (taxa == taxa_ && min == min_ && max == max_) return;
  taxa_ = taxa;
  min_ = min;
  max_ = max;
  update();
}

void CanvasMedidorTaxa::paintEvent(QPaintEvent*) {
  QPainter p(this);
  desenhar_barra_taxa(p, rect(), taxa_, min_, max_);
}

// ---- screen ---------------------------------------------------------------------------------

TelaEnsaio::TelaEnsaio(QWidget* parent, std::function<void()> abrir_inicio,
                       const std::function<void(QLabel*)>& registrar_status, FontesEnsaio fontes)
    : QWidget(parent), execucao_(std::make_unique<ExecucaoEnsaio>(std::move(fontes))) {
  apresentador_ = [this](const QString& titulo, const QString& texto) {
    QMessageBox::critical(this, titulo, texto);
  };

  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(COR_FUNDO));
  setPalette(pal);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  topbar_ = criar_topbar(this, QStringLiteral("Painel de ensaio"),
                         QStringLiteral("Aquisição, curva de ruptura e velocidade de "
                                        "carregamento em tempo real."),
                         true, std::move(abrir_inicio), registrar_status);
  if (v->indexOf(topbar_) < 0) v->insertWidget(0, topbar_);
  connect(
      topbar_, &TopBar::arranjo_alterado, this,
      [this] { layout_ensaio_responsivo(width(), height()); }, Qt::QueuedConnection);

  // The content sits in a scroll area that only scrolls as the last resort of a window too
  // small for the tightest arrangement; otherwise its bar is off and the content fits.
  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAlwaysOff);
  v->addWidget(rolagem_, 1);

  conteudo_ = new QWidget;
  conteudo_->setAutoFillBackground(false);
  layout_conteudo_ = new QVBoxLayout(conteudo_);
  layout_conteudo_->setContentsMargins(32, 0, 32, 16);
  layout_conteudo_->setSpacing(8);

  {
    auto* l = new RotuloLinhas(conteudo_);
    l->setFont(fonte(9, true));
    l->setWordWrap(true);
    definir_cor_label(l, COR_TEXTO_SECUNDARIO);
    identificacao_ = l;
  }
  layout_conteudo_->addWidget(identificacao_);

  grade_cartoes_ = new QGridLayout;
  grade_cartoes_->setContentsMargins(0, 0, 0, 0);
  montar_card_curva(conteudo_);
  montar_card_taxa(conteudo_);
  layout_conteudo_->addLayout(grade_cartoes_);

  montar_card_resultado(conteudo_);
  layout_conteudo_->addWidget(card_resultado_);
  montar_rodape(conteudo_);
  layout_conteudo_->addWidget(rodape_);
  layout_conteudo_->addStretch(1);
  rolagem_->setWidget(conteudo_);

  loop_.setSingleShot(true);
  loop_.setInterval(INTERVALO_ATUALIZACAO_MS);
  connect(&loop_, &QTimer::timeout, this, [this] { passo_loop(); });

  for (QWidget* c : caixas_estaveis_)
    static_cast<CaixaRotulo*>(c)->cresceu = [this] { atualizar_larguras_minimas(); };
  execucao_->adicionar_observador(this);
  renderizar();
  layout_ensaio_responsivo(width(), -1);
}

TelaEnsaio::~TelaEnsaio() {
  loop_.stop();
  execucao_->remover_observador(this);
}

void TelaEnsaio::montar_card_curva(QWidget* pai) {
  card_curva_ = criar_card(pai);
  titulo_curva_ = criar_titulo_card(card_curva_, QStringLiteral("CURVA DO ENSAIO"),
                                    QStringLiteral("Resistência à compressão × tempo"));
  auto* v = corpo_card(card_curva_, 1);
  corpo_curva_ = v->parentWidget();
  canvas_curva_ = new GraficoEnsaio(corpo_curva_, TITULO_GRAFICO_ENSAIO);
  // Read at every repaint: a sample costs no copy and no layout, only this canvas's repaint.
  const ExecucaoEnsaio* run = execucao_.get();
  canvas_curva_->definir_fonte(
      [run](std::span<const double>& tempos, std::span<const double>& resistencias) {
        tempos = run->estado().historico_tempo;
        resistencias = run->estado().historico_mpa;
      });
  v->addWidget(canvas_curva_);
}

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
  cabeca_taxa_->addWidget(caixa_de(taxa_));
  v->addLayout(cabeca_taxa_);
  faixa_ = rotulo_quebravel(corpo, fonte(8), COR_TEXTO_SECUNDARIO);
  v->addWidget(faixa_);
  orientacao_ = rotulo_quebravel(corpo, fonte(10, true), COR_TEXTO_SECUNDARIO);
  v->addWidget(orientacao_);
  tendencia_ = rotulo_quebravel(corpo, fonte(8), COR_TEXTO_SECUNDARIO);
  v->addWidget(tendencia_);
  canvas_medidor_ = new CanvasMedidorTaxa(corpo);
  v->addWidget(canvas_medidor_);
  auto* estatisticas = new QHBoxLayout;
  estatisticas->setSpacing(10);
  media_ = rotulo_estavel(corpo, fonte(8), COR_TEXTO, caixas);
  dentro_faixa_ = rotulo_estavel(corpo, fonte(8), COR_TEXTO, caixas);
  estatisticas->addWidget(caixa_de(media_));
  estatisticas->addStretch(1);
  estatisticas->addWidget(caixa_de(dentro_faixa_));
  v->addLayout(estatisticas);
  referencia_ = rotulo_quebravel(corpo, fonte(7), COR_TEXTO_SECUNDARIO);
  v->addWidget(referencia_);
  v->addStretch(1);
}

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
  const VistaEnsaio& vista = execucao_->vista();
  carga_ = criar_resultado_horizontal(grade_resultados_, 0, QStringLiteral("CARGA MÁXIMA"),
                                      vista.carga_maxima, PONTOS_RESULTADOS[0], estaveis);
  forca_ = criar_resultado_horizontal(grade_resultados_, 1, QStringLiteral("FORÇA MÁXIMA"),
                                      vista.forca_maxima, PONTOS_RESULTADOS[1], estaveis);
  resistencia_ =
      criar_resultado_horizontal(grade_resultados_, 2, QStringLiteral("RESISTÊNCIA MÁXIMA"),
                                 vista.resistencia_maxima, PONTOS_RESULTADOS[2], estaveis);
  int i = 0;
  for (QLabel* l : {carga_, forca_, resistencia_})
    caixas_resultado_[i++] = caixa_de(l)->parentWidget()->parentWidget();
  grade->addWidget(caixas, 1, 0);
}

void TelaEnsaio::montar_rodape(QWidget* pai) {
  rodape_ = new QuadroPintado(pai, COR_PAINEL, COR_BORDA);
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
  {
    QPalette p = check_auto_->palette();
    p.setColor(QPalette::WindowText, QColor(COR_TEXTO));
    check_auto_->setPalette(p);
  }
  check_auto_->setCursor(Qt::PointingHandCursor);
  check_auto_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(check_auto_, &QCheckBox::clicked, this,
          [this](bool ligado) { Q_EMIT inicio_automatico_alternado(ligado); });
  auto_linha->addWidget(check_auto_);
  // Wraps rather than being cut when the automatic start's status is long.
  status_auto_ = rotulo_quebravel(bloco_status_, fonte(8, true), COR_TEXTO_SECUNDARIO);
  auto_linha->addWidget(status_auto_, 0);
  QFont sublinhada = fonte(8, true);
  sublinhada.setUnderline(true);
  link_ajustar_ = rotulo(bloco_status_, QStringLiteral("AJUSTAR"), sublinhada, COR_AMARELO);
  link_ajustar_->setCursor(Qt::PointingHandCursor);
  link_ajustar_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  link_ajustar_->installEventFilter(this);
  auto_linha->addWidget(link_ajustar_);
  auto_linha->addStretch(1);
  v->addLayout(auto_linha);

  auto* execucao = execucao_.get();
  botoes_ = new QWidget(rodape_);
  grade_botoes_ = new QGridLayout(botoes_);
  grade_botoes_->setContentsMargins(0, 0, 0, 0);
  grade_botoes_->setSpacing(8);
  novo_ = botao_korva(
      botoes_, QStringLiteral("← NOVO"),
      [this, execucao] {
        execucao->voltar_novo_ensaio();
        Q_EMIT novo_solicitado();
      },
      false, 10);
  iniciar_ = botao_korva(
      botoes_, QStringLiteral("▶ INICIAR"), [execucao] { execucao->iniciar_ensaio(false); }, true,
      12);
  finalizar_ = botao_korva(
      botoes_, QStringLiteral("■ FINALIZAR"), [execucao] { execucao->finalizar_ensaio(); }, false,
      13, true);
  salvar_ = botao_korva(
      botoes_, QStringLiteral("SALVAR"), [this] { Q_EMIT salvar_solicitado(); }, false, 10);

  relatorios_ = new QWidget(rodape_);
  grade_relatorios_ = new QGridLayout(relatorios_);
  grade_relatorios_->setContentsMargins(0, 0, 0, 0);
  grade_relatorios_->setSpacing(8);
  relatorio_individual_ = botao_korva(
      relatorios_, QString(), [this] { Q_EMIT relatorio_individual_solicitado(); }, false, 22);
  relatorio_grupo_ = botao_korva(
      relatorios_, QString(), [this] { Q_EMIT relatorio_grupo_solicitado(); }, false, 24);
}

bool TelaEnsaio::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == link_ajustar_ && evento->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
    Q_EMIT ajustar_inicio_automatico_solicitado();
    return true;
  }
  return QWidget::eventFilter(alvo, evento);
}

QString TelaEnsaio::texto_identificacao() const {
  return static_cast<const RotuloLinhas*>(identificacao_)->texto_completo();
}

void TelaEnsaio::definir_identificacao(const QString& texto) {
  static_cast<RotuloLinhas*>(identificacao_)->definir_texto(texto);
}

void TelaEnsaio::definir_apresentador_erro(ApresentadorErro apresentador) {
  if (apresentador) apresentador_ = std::move(apresentador);
}

void TelaEnsaio::renderizar() {
  const VistaEnsaio& v = execucao_->vista();
  pintar(status_, v.status);
  linha_resultado_->setText(v.linha_resultado);
  carga_->setText(v.carga_maxima);
  forca_->setText(v.forca_maxima);
  resistencia_->setText(v.resistencia_maxima);
  pintar(status_auto_, v.status_inicio_automatico);
  salvar_->setEnabled(v.salvar_habilitado);
  relatorio_individual_->setText(v.legenda_relatorio_individual);
  relatorio_grupo_->setText(v.legenda_relatorio_grupo);
  relatorio_individual_->setEnabled(v.relatorios_habilitados);
  relatorio_grupo_->setEnabled(v.relatorios_habilitados);

  const VistaTaxa& t = v.taxa;
  taxa_->setText(t.taxa);
  faixa_->setText(t.faixa);
  pintar(orientacao_, t.orientacao);
  pintar(tendencia_, t.tendencia);
  media_->setText(t.media);
  dentro_faixa_->setText(t.dentro_faixa);
  referencia_->setText(t.referencia);
  canvas_medidor_->definir(t.medidor_taxa, t.medidor_min, t.medidor_max);
}

void TelaEnsaio::curva_alterada() { canvas_curva_->redesenhar(); }

void TelaEnsaio::desenhar_grafico() { canvas_curva_->redesenhar(); }

void TelaEnsaio::erro_ensaio(const QString& titulo, const QString& texto) {
  apresentador_(titulo, texto);
}

// ---- responsive layout ----------------------------------------------------------------------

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
  layout_conteudo_->setContentsMargins(m({32, 32, 16}, {0, 0, 0}, {16, 10, 6}));
  layout_conteudo_->setSpacing(minimo ? 4 : T{8, 6, 5}[d]);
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
  auto* id = static_cast<RotuloLinhas*>(identificacao_);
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
    static_cast<CaixaRotulo*>(caixa_de(valores[i]))->reiniciar();
  }
  relatorio_individual_->setLarguraCaracteres(minimo ? std::nullopt : std::optional<int>(22));
  relatorio_grupo_->setLarguraCaracteres(minimo ? std::nullopt : std::optional<int>(24));
  linha_auto_->setSpacing(minimo ? 6 : 10);
}

void TelaEnsaio::aplicar_arranjo(const ArranjoEnsaio& a) {
  const bool mudou_cartoes = !arranjo_aplicado_ || a.cartoes != arranjo_.cartoes ||
                             a.curva_estica != arranjo_.curva_estica;
  const bool mudou_resultados =
      !arranjo_aplicado_ || a.resultados_uma_linha != arranjo_.resultados_uma_linha;
  const bool mudou_rodape = !arranjo_aplicado_ || a.rodape != arranjo_.rodape;
  arranjo_ = a;
  arranjo_aplicado_ = true;
  topbar_->definir_densidade(std::min(a.nivel, 3));
  aplicar_densidade(a.nivel < 3 ? a.nivel : a.nivel - 1);

  identificacao_->setMaximumWidth(a.quebra_identificacao);
  if (a.quebra_referencia > 0) referencia_->setMaximumWidth(a.quebra_referencia);
  if (taxa_->font().pointSize() != a.pontos_taxa) {
    taxa_->setFont(fonte(a.pontos_taxa, true));
    static_cast<CaixaRotulo*>(caixa_de(taxa_))->reiniciar();
  }
  definir_altura_curva(a.altura_curva);

  if (mudou_cartoes) {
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
    // Where the narrow rule stacks the cards, the curve card takes the spare height; otherwise
    // the spare height stays below the footer.
    layout_conteudo_->setStretch(layout_conteudo_->indexOf(grade_cartoes_), a.curva_estica ? 1 : 0);
    layout_conteudo_->setStretch(layout_conteudo_->count() - 1, a.curva_estica ? 0 : 1);
  }

  if (mudou_resultados) {
    for (QWidget* c : caixas_resultado_) tirar(grade_resultados_, c);
    for (int i = 0; i < 3; ++i) grade_resultados_->setColumnStretch(i, 0);
    if (a.resultados_uma_linha) {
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

  if (mudou_rodape) {
    for (QWidget* w : {bloco_status_, botoes_, relatorios_}) tirar(grade_rodape_, w);
    BotaoArredondado* run[] = {novo_, iniciar_, finalizar_, salvar_};
    BotaoArredondado* rel[] = {relatorio_individual_, relatorio_grupo_};
    for (auto* b : run) tirar(grade_botoes_, b);
    for (auto* b : rel) tirar(grade_relatorios_, b);
    for (int i = 0; i < 4; ++i) {
      grade_botoes_->setColumnStretch(i, 0);
      grade_rodape_->setColumnStretch(i % 2, 0);
    }
    grade_relatorios_->setColumnStretch(0, 0);
    grade_relatorios_->setColumnStretch(1, 0);

    switch (a.rodape) {
      case ArranjoRodape::TresLinhas:
        grade_rodape_->addWidget(bloco_status_, 0, 0, 1, 2);
        grade_rodape_->addWidget(botoes_, 1, 0, 1, 2);
        grade_rodape_->addWidget(relatorios_, 2, 0, 1, 2);
        for (int i = 0; i < 4; ++i) grade_botoes_->addWidget(run[i], i / 2, i % 2);
        grade_botoes_->setColumnStretch(0, 1);
        grade_botoes_->setColumnStretch(1, 1);
        grade_relatorios_->addWidget(rel[0], 0, 0);
        grade_relatorios_->addWidget(rel[1], 1, 0);
        grade_relatorios_->setColumnStretch(0, 1);
        break;
      case ArranjoRodape::Compacto:
        grade_rodape_->addWidget(bloco_status_, 0, 0, 1, 2);
        grade_rodape_->addWidget(botoes_, 1, 0, 1, 2, Qt::AlignLeft);
        grade_rodape_->addWidget(relatorios_, 2, 0, 1, 2, Qt::AlignLeft);
        for (int i = 0; i < 4; ++i) grade_botoes_->addWidget(run[i], 0, i);
        grade_relatorios_->addWidget(rel[0], 0, 0);
        grade_relatorios_->addWidget(rel[1], 0, 1);
        break;
      case ArranjoRodape::Apertado:
        grade_rodape_->addWidget(bloco_status_, 0, 0);
        grade_rodape_->addWidget(relatorios_, 0, 1, Qt::AlignRight | Qt::AlignTop);
        grade_rodape_->addWidget(botoes_, 1, 0, 1, 2, Qt::AlignLeft);
        grade_rodape_->setColumnStretch(0, 1);
        for (int i = 0; i < 4; ++i) grade_botoes_->addWidget(run[i], 0, i);
        grade_relatorios_->addWidget(rel[0], 0, 0);
        grade_relatorios_->addWidget(rel[1], 1, 0);
        break;
      case ArranjoRodape::DuasLinhas:
        grade_rodape_->addWidget(bloco_status_, 0, 0, 1, 2);
        grade_rodape_->addWidget(botoes_, 1, 0, Qt::AlignLeft);
        grade_rodape_->addWidget(relatorios_, 1, 1, Qt::AlignRight);
        grade_rodape_->setColumnStretch(1, 1);
        for (int i = 0; i < 4; ++i) grade_botoes_->addWidget(run[i], 0, i);
        grade_relatorios_->addWidget(rel[0], 0, 0);
        grade_relatorios_->addWidget(rel[1], 0, 1);
        break;
      case ArranjoRodape::Lateral:
        grade_rodape_->addWidget(bloco_status_, 0, 0, 2, 1);
        grade_rodape_->addWidget(botoes_, 0, 1, Qt::AlignRight);
        grade_rodape_->addWidget(relatorios_, 1, 1, Qt::AlignRight);
        grade_rodape_->setColumnStretch(0, 1);
        for (int i = 0; i < 4; ++i) grade_botoes_->addWidget(run[i], 0, i);
        grade_relatorios_->addWidget(rel[0], 0, 0);
        grade_relatorios_->addWidget(rel[1], 0, 1);
        break;
    }
  }
}

// Drops every cached size hint under the screen, so a measure reflects the arrangement just
// applied (a change deep inside a card only reaches the outer layouts at the next event loop).
static void invalidar_medidas(QWidget* raiz) {
  for (QWidget* w : raiz->findChildren<QWidget*>()) w->updateGeometry();
  for (QLayout* l : raiz->findChildren<QLayout*>()) l->invalidate();
  if (raiz->layout()) raiz->layout()->invalidate();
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

int TelaEnsaio::altura_conteudo(int largura) {
  QLayout* l = layout_conteudo_;
  return l->hasHeightForWidth() ? l->totalHeightForWidth(largura) : l->totalSizeHint().height();
}

int TelaEnsaio::altura_necessaria(int largura) {
  topbar_->aplicar_largura(largura);
  invalidar_medidas(this);
  atualizar_larguras_minimas();
  const int topo = topbar_->hasHeightForWidth() ? topbar_->heightForWidth(largura)
                                                : topbar_->sizeHint().height();
  return topo + altura_conteudo(largura);
}

void TelaEnsaio::layout_ensaio_responsivo(int largura, int altura) {
  if (arranjando_) return;
  arranjando_ = true;
  if (altura < 0 && isVisible()) altura = height();
  ArranjoEnsaio a = arranjo_ensaio_por_tamanho(largura, altura, taxa_visivel_);
  const int alvo = a.altura_curva;

  // Across: the run and report buttons on one row need about 950 px; narrower, the report
  // buttons go to a row of their own rather than out of the window.
  aplicar_arranjo(a);
  invalidar_medidas(this);
  atualizar_larguras_minimas();
  if (a.rodape == ArranjoRodape::DuasLinhas &&
      layout_conteudo_->totalMinimumSize().width() > largura) {
    a.rodape = ArranjoRodape::Compacto;
  }

  // Down: the rules first; then, only while the screen does not fit, one concession at a time.
  bool coube = false;
  for (int nivel = 0; nivel <= 5 && !coube; ++nivel) {
    a.nivel = nivel;
    a.altura_curva = alvo;
    if (nivel >= 4) {
      // The narrow arrangements stack what the wide ones put side by side; a short window
      // cannot afford that height.
      if (a.cartoes == ArranjoCartoes::Empilhados) a.cartoes = ArranjoCartoes::LadoALado2x1;
      a.resultados_uma_linha = true;
      if (a.rodape == ArranjoRodape::TresLinhas || a.rodape == ArranjoRodape::Compacto)
        a.rodape = ArranjoRodape::Apertado;
    }
    aplicar_arranjo(a);
    int necessaria = altura_necessaria(largura);
    coube = altura < 0 || necessaria <= altura;
    // Then the curve gives up height, down to the rules' smallest (lower only when tightest).
    const int piso = nivel < 5 ? std::min(alvo, ALTURA_CURVA_MINIMA_REGRAS) : ALTURA_CURVA_MINIMA;
    for (int tentativa = 0; tentativa < 3 && !coube && a.altura_curva > piso; ++tentativa) {
      a.altura_curva = std::max(piso, a.altura_curva - (necessaria - altura));
      aplicar_arranjo(a);
      necessaria = altura_necessaria(largura);
      coube = necessaria <= altura;
    }
  }
  if (!coube) {
    // Nothing smaller is readable: the content keeps the tightest arrangement and scrolls.
    a.nivel = 6;
    a.altura_curva = ALTURA_CURVA_MINIMA_REGRAS;
    aplicar_arranjo(a);
    rolagem_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    invalidar_medidas(this);
    conteudo_->setMinimumHeight(
        altura_conteudo(largura - rolagem_->verticalScrollBar()->sizeHint().width()));
  } else {
    rolagem_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    conteudo_->setMinimumHeight(0);
  }
  for (QWidget* c : caixas_estaveis_) static_cast<CaixaRotulo*>(c)->reiniciar();
  // Applied now, so the new arrangement is what the next paint shows.
  invalidar_medidas(this);
  atualizar_larguras_minimas();
  if (layout()) layout()->activate();
  arranjando_ = false;
}

// ---- loop -----------------------------------------------------------------------------------

void TelaEnsaio::iniciar_loop() {
  loop_ligado_ = true;
  if (!loop_.isActive()) loop_.start();
}

void TelaEnsaio::parar_loop() {
  loop_ligado_ = false;
  loop_.stop();
}

void TelaEnsaio::passo_loop() {
  try {
    execucao_->passo();
  } catch (const std::exception& e) {
    std::cout << "Aviso: falha no laço do ensaio: " << e.what() << std::endl;
  } catch (...) {
    std::cout << "Aviso: falha no laço do ensaio." << std::endl;
  }
  // Re-armed whatever happened; a dialog opened during the pass has closed by now.
  if (loop_ligado_) loop_.start();
}

}  // namespace korva
