#include "run/tela_ensaio.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <exception>
#include <iostream>

#include "app/paleta.h"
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

// Setting a palette repaints the label; most refreshes change no colour, so skip those.
void pintar(QLabel* l, const QString& texto, const QString& cor) {
  l->setText(texto);
  if (l->palette().color(QPalette::WindowText) != QColor(cor)) definir_cor_label(l, cor);
}

void pintar(QLabel* l, const TextoCor& t) { pintar(l, t.texto, t.cor); }

// The footer's panel: COR_PAINEL face with a 1 px COR_BORDA border, painted by hand like the cards.
class PainelRodape : public QFrame {
 public:
  explicit PainelRodape(QWidget* pai) : QFrame(pai) { setContentsMargins(1, 1, 1, 1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(COR_BORDA));
    p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(COR_PAINEL));
  }
};

QVBoxLayout* corpo_card(QFrame* card, int linha) {
  auto* corpo = new QWidget(card);
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(22, 0, 22, 16);
  v->setSpacing(4);
  static_cast<QGridLayout*>(card->layout())->addWidget(corpo, linha, 0);
  static_cast<QGridLayout*>(card->layout())->setRowStretch(linha, 1);
  return v;
}

}  // namespace

// ---- canvases -------------------------------------------------------------------------------

CanvasCurvaEnsaio::CanvasCurvaEnsaio(QWidget* parent) : QWidget(parent) {
  setFixedHeight(215);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasCurvaEnsaio::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(COR_GRAFICO));
}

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
  // The gauge itself is drawn by the loading-rate code; until then the canvas stays blank.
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

  auto* conteudo = new QWidget(this);
  auto* c = new QVBoxLayout(conteudo);
  c->setContentsMargins(32, 0, 32, 16);
  c->setSpacing(8);
  v->addWidget(conteudo, 1);

  identificacao_ = rotulo(conteudo, QString(), fonte(9, true), COR_TEXTO_SECUNDARIO);
  identificacao_->setWordWrap(true);
  c->addWidget(identificacao_);

  auto* linha_cards = new QHBoxLayout;
  linha_cards->setSpacing(7);
  montar_card_curva(conteudo);
  montar_card_taxa(conteudo);
  linha_cards->addWidget(card_curva_, 3);
  linha_cards->addWidget(card_taxa_, 1);
  c->addLayout(linha_cards);

  montar_card_resultado(conteudo);
  c->addWidget(card_resultado_);
  montar_rodape(conteudo);
  c->addWidget(rodape_);
  c->addStretch(1);

  loop_.setSingleShot(true);
  loop_.setInterval(INTERVALO_ATUALIZACAO_MS);
  connect(&loop_, &QTimer::timeout, this, [this] { passo_loop(); });

  execucao_->adicionar_observador(this);
  renderizar();
}

TelaEnsaio::~TelaEnsaio() {
  loop_.stop();
  execucao_->remover_observador(this);
}

void TelaEnsaio::montar_card_curva(QWidget* pai) {
  card_curva_ = criar_card(pai);
  criar_titulo_card(card_curva_, QStringLiteral("CURVA DO ENSAIO"),
                    QStringLiteral("Resistência à compressão × tempo"));
  auto* v = corpo_card(card_curva_, 1);
  canvas_curva_ = new CanvasCurvaEnsaio(card_curva_);
  v->addWidget(canvas_curva_);
}

void TelaEnsaio::montar_card_taxa(QWidget* pai) {
  card_taxa_ = criar_card(pai);
  criar_titulo_card(card_taxa_, QStringLiteral("VELOCIDADE DE CARREGAMENTO"),
                    QStringLiteral("Monitoramento em tempo real"));
  auto* v = corpo_card(card_taxa_, 1);
  QWidget* corpo = v->parentWidget();
  v->addWidget(rotulo(corpo, QStringLiteral("TAXA ATUAL"), fonte(8, true), COR_TEXTO_SECUNDARIO));
  taxa_ = rotulo(corpo, QString(), fonte(22, true), COR_TEXTO);
  v->addWidget(taxa_);
  faixa_ = rotulo(corpo, QString(), fonte(8), COR_TEXTO_SECUNDARIO);
  v->addWidget(faixa_);
  orientacao_ = rotulo(corpo, QString(), fonte(10, true), COR_TEXTO_SECUNDARIO);
  orientacao_->setWordWrap(true);
  v->addWidget(orientacao_);
  tendencia_ = rotulo(corpo, QString(), fonte(8), COR_TEXTO_SECUNDARIO);
  v->addWidget(tendencia_);
  canvas_medidor_ = new CanvasMedidorTaxa(corpo);
  v->addWidget(canvas_medidor_);
  auto* estatisticas = new QHBoxLayout;
  estatisticas->setSpacing(10);
  media_ = rotulo(corpo, QString(), fonte(8), COR_TEXTO);
  dentro_faixa_ = rotulo(corpo, QString(), fonte(8), COR_TEXTO);
  estatisticas->addWidget(media_);
  estatisticas->addStretch(1);
  estatisticas->addWidget(dentro_faixa_);
  v->addLayout(estatisticas);
  referencia_ = rotulo(corpo, QString(), fonte(7), COR_TEXTO_SECUNDARIO);
  referencia_->setWordWrap(true);
  v->addWidget(referencia_);
  v->addStretch(1);
}

void TelaEnsaio::montar_card_resultado(QWidget* pai) {
  card_resultado_ = criar_card(pai);
  auto* grade = static_cast<QGridLayout*>(card_resultado_->layout());
  auto* cabecalho = new QWidget(card_resultado_);
  auto* h = new QHBoxLayout(cabecalho);
  h->setContentsMargins(22, 14, 22, 4);
  h->setSpacing(12);
  h->addWidget(
      rotulo(cabecalho, QStringLiteral("RESULTADO DO ENSAIO"), fonte(10, true), COR_AMARELO));
  h->addWidget(rotulo(cabecalho, QStringLiteral("Picos registrados durante a ruptura"), fonte(8),
                      COR_TEXTO_SECUNDARIO));
  h->addStretch(1);
  grade->addWidget(cabecalho, 0, 0);

  auto* caixas = new QWidget(card_resultado_);
  auto* g = new QGridLayout(caixas);
  g->setContentsMargins(6, 0, 6, 10);
  g->setSpacing(0);
  const VistaEnsaio& vista = execucao_->vista();
  carga_ = criar_resultado(g, 0, 0, QStringLiteral("CARGA MÁXIMA"), vista.carga_maxima, 18);
  forca_ = criar_resultado(g, 0, 1, QStringLiteral("FORÇA MÁXIMA"), vista.forca_maxima, 16);
  resistencia_ =
      criar_resultado(g, 0, 2, QStringLiteral("RESISTÊNCIA MÁXIMA"), vista.resistencia_maxima, 20);
  for (int col = 0; col < 3; ++col) g->setColumnStretch(col, 1);
  grade->addWidget(caixas, 1, 0);
}

void TelaEnsaio::montar_rodape(QWidget* pai) {
  rodape_ = new PainelRodape(pai);
  auto* g = new QGridLayout(rodape_);
  g->setContentsMargins(18, 12, 18, 12);
  g->setHorizontalSpacing(16);
  g->setVerticalSpacing(8);

  auto* bloco = new QWidget(rodape_);
  auto* v = new QVBoxLayout(bloco);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(3);
  status_ = rotulo(bloco, QString(), fonte(11, true), COR_TEXTO);
  status_->setWordWrap(true);
  v->addWidget(status_);
  linha_resultado_ = rotulo(bloco, QString(), fonte(8), COR_TEXTO_SECUNDARIO);
  linha_resultado_->setWordWrap(true);
  v->addWidget(linha_resultado_);
  auto* auto_linha = new QHBoxLayout;
  auto_linha->setSpacing(10);
  check_auto_ = new QCheckBox(QStringLiteral("INÍCIO AUTOMÁTICO"), bloco);
  check_auto_->setFont(fonte(8, true));
  {
    QPalette p = check_auto_->palette();
    p.setColor(QPalette::WindowText, QColor(COR_TEXTO));
    check_auto_->setPalette(p);
  }
  check_auto_->setCursor(Qt::PointingHandCursor);
  connect(check_auto_, &QCheckBox::clicked, this,
          [this](bool ligado) { Q_EMIT inicio_automatico_alternado(ligado); });
  auto_linha->addWidget(check_auto_);
  status_auto_ = rotulo(bloco, QString(), fonte(8, true), COR_TEXTO_SECUNDARIO);
  auto_linha->addWidget(status_auto_);
  QFont sublinhada = fonte(8, true);
  sublinhada.setUnderline(true);
  link_ajustar_ = rotulo(bloco, QStringLiteral("AJUSTAR"), sublinhada, COR_AMARELO);
  link_ajustar_->setCursor(Qt::PointingHandCursor);
  link_ajustar_->installEventFilter(this);
  auto_linha->addWidget(link_ajustar_);
  auto_linha->addStretch(1);
  v->addLayout(auto_linha);
  g->addWidget(bloco, 0, 0, 2, 1);
  g->setColumnStretch(0, 1);

  auto* execucao = execucao_.get();
  auto* botoes = new QWidget(rodape_);
  auto* h = new QHBoxLayout(botoes);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  novo_ = botao_korva(
      botoes, QStringLiteral("← NOVO"),
      [this, execucao] {
        execucao->voltar_novo_ensaio();
        Q_EMIT novo_solicitado();
      },
      false, 10);
  iniciar_ = botao_korva(
      botoes, QStringLiteral("▶ INICIAR"), [execucao] { execucao->iniciar_ensaio(false); }, true,
      12);
  finalizar_ = botao_korva(
      botoes, QStringLiteral("■ FINALIZAR"), [execucao] { execucao->finalizar_ensaio(); }, false,
      13, true);
  salvar_ = botao_korva(
      botoes, QStringLiteral("SALVAR"), [this] { Q_EMIT salvar_solicitado(); }, false, 10);
  for (auto* b : {novo_, iniciar_, finalizar_, salvar_}) h->addWidget(b);
  g->addWidget(botoes, 0, 1, Qt::AlignRight);

  auto* relatorios = new QWidget(rodape_);
  auto* r = new QHBoxLayout(relatorios);
  r->setContentsMargins(0, 0, 0, 0);
  r->setSpacing(8);
  relatorio_individual_ = botao_korva(
      relatorios, QString(), [this] { Q_EMIT relatorio_individual_solicitado(); }, false, 22);
  relatorio_grupo_ = botao_korva(
      relatorios, QString(), [this] { Q_EMIT relatorio_grupo_solicitado(); }, false, 24);
  r->addWidget(relatorio_individual_);
  r->addWidget(relatorio_grupo_);
  g->addWidget(relatorios, 1, 1, Qt::AlignRight);
}

bool TelaEnsaio::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == link_ajustar_ && evento->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
    Q_EMIT ajustar_inicio_automatico_solicitado();
    return true;
  }
  return QWidget::eventFilter(alvo, evento);
}

void TelaEnsaio::definir_identificacao(const QString& texto) { identificacao_->setText(texto); }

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

void TelaEnsaio::erro_ensaio(const QString& titulo, const QString& texto) {
  apresentador_(titulo, texto);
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
