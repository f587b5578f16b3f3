/*
 * Leads a technician through the four stages of adjusting an N1500 at its own panel, while the
 * program watches the load and logs what was confirmed. mostrar_etapa sets the stage and redraws
 * it; avancar calls that stage's handler, which checks, asks, logs and moves on. A timer runs
 * atualizar_leitura, which fills or empties carga_, and online() is simply whether carga_ has a
 * value. Events and comparison points gather in eventos_ and pontos_ until finalizar turns them
 * into the saved record. Closing in mid-procedure asks first.
 */
#include "screens/assistente_calibracao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

#include "base/caminhos.h"
#include "base/data_hora.h"
#include "base/formato.h"
#include "base/geometria_ferramenta.h"
#include "base/paleta.h"
#include "press/hardware_n1500.h"
#include "settings/configuracao_equipamento.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/geometria_janela.h"
#include "widgets/rotulos.h"

namespace korva::assistente_calibracao {

namespace cal = calibracao_n1500;

namespace {

// The table's own look: darker than the cards, its selection a shade of the palette's blue-grey.
constexpr const char* COR_SELECAO_TABELA = "#2B3542";
constexpr int ALTURA_LINHA_TABELA = 28;
constexpr int LINHAS_VISIVEIS = 5;
// Below this width the live card goes under the stage card: side by side each would be too
// narrow for its buttons and the large load.
constexpr int LARGURA_LADO_A_LADO = 900;
// Pixels scrolled per wheel notch; eventFilter multiplies the notches by it through the bar's
// singleStep.
constexpr int PASSO_ROLAGEM = 40;
constexpr int PRIMEIRA_LEITURA_MS = 200;
constexpr int PERIODO_LEITURA_MS = 250;
constexpr int ESPERA_ROLAGEM_MS = 40;

const QStringList COLUNAS = {
    QStringLiteral("Ponto"),     QStringLiteral("Padrão (tf)"), QStringLiteral("N1500 (tf)"),
    QStringLiteral("Erro (tf)"), QStringLiteral("Erro (%)"),    QStringLiteral("Classe"),
};

QLabel* texto(QWidget* pai, const QString& t, const QFont& f, const QString& cor) {
  QLabel* l = rotulo_quebravel(pai, f, cor);
  l->setText(t);
  return l;
}

QLineEdit* entrada(QWidget* pai) {
  // Built through criar_campo so it looks like every other input; only the label is dropped.
  QWidget temporario;
  auto* grade = new QGridLayout(&temporario);
  QLineEdit* e = criar_campo(grade, QString(), 0, 0, 16);
  // The field must leave the grid and get its new parent before this function returns: temporario
  // destroys whatever children it still has when it goes out of scope.
  grade->removeWidget(e);
  e->setParent(pai);
  // Setting an invalid QVariant removes a dynamic property, so the field keeps no reference to the
  // label left behind in temporario.
  e->setProperty("rotulo", QVariant());
  e->setMinimumWidth(80);
  return e;
}

QuadroPintado* card(QWidget* pai) {
  auto* q = new QuadroPintado(pai, COR_CARD, COR_BORDA);
  return q;
}

}  // namespace

// The order matters: the configuration and the references are read before montar, which fills the
// fields from them, and the service is settled before it too, because the texts differ for an own
// and a borrowed service. mostrar_etapa comes after montar since it writes to the widgets built
// there.
AssistenteCalibracao::AssistenteCalibracao(QWidget* pai, N1500HardwareService* servico,
                                           AoFinalizar ao_finalizar, cal::CaminhosRegistro caminhos)
    : QDialog(pai),
      servico_(servico),
      ao_finalizar_(std::move(ao_finalizar)),
      caminhos_(std::move(caminhos)) {
  setWindowTitle(QStringLiteral("KDX Korva · Assistente de Calibração"));
  setSizeGripEnabled(true);
  preencher_fundo(this, COR_FUNDO);

  config_ = configuracao_equipamento::carregar_configuracao(caminhos_.configuracao,
                                                            caminhos_.comunicacao);
  // The saved reference is the starting value, with the default constant handed over as the
  // fallback. iniciar replaces both members with what the fields hold.
  acall_ = cal::referencia_salva(config_, "acall", cal::ACALL_PADRAO);
  acalh_ = cal::referencia_salva(config_, "acalh", cal::ACALH_PADRAO);

  if (!servico_) {
    // proprio_ owns a service only when none was passed in, while servico_ points at the one in
    // use either way. A borrowed service must outlive the dialog, because the timer keeps asking
    // it for snapshots.
    proprio_ = std::make_unique<N1500HardwareService>();
    servico_ = proprio_.get();
  }
  servico_->start();

  montar();
  mostrar_etapa(0);

  timer_ = new QTimer(this);
  timer_->setInterval(PERIODO_LEITURA_MS);
  connect(timer_, &QTimer::timeout, this, &AssistenteCalibracao::atualizar_leitura);
  // The first reading comes after 200 ms and only then does the 250 ms cycle begin. With this as
  // context, the call is dropped if the dialog is destroyed in the meantime.
  QTimer::singleShot(PRIMEIRA_LEITURA_MS, this, [this] {
    atualizar_leitura();
    timer_->start();
  });
}

AssistenteCalibracao::~AssistenteCalibracao() {
  // Covers a dialog destroyed without being closed. After a normal close this is a second stop()
  // on the own service; a borrowed one is left running.
  if (proprio_) proprio_->stop();
}

QString AssistenteCalibracao::ref(double v) const { return cal::texto_referencia(v); }

// ---- building ----

void AssistenteCalibracao::montar() {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  rolagem_->verticalScrollBar()->setSingleStep(PASSO_ROLAGEM);
  v->addWidget(rolagem_);
  // Created without a parent because setWidget hands it to the scroll area, which then owns it.
  auto* conteudo = new QWidget;
  rolagem_->setWidget(conteudo);
  auto* c = new QVBoxLayout(conteudo);
  c->setContentsMargins(26, 22, 26, 24);
  c->setSpacing(16);

  c->addWidget(montar_cabecalho(conteudo));
  // A plain QBoxLayout, not a QHBoxLayout, because aplicar_layout flips its direction when the
  // window gets narrow. The stretches 3 and 2 below are the side-by-side proportions that it
  // restores later.
  linha_cards_ = new QBoxLayout(QBoxLayout::LeftToRight);
  linha_cards_->setSpacing(16);
  linha_cards_->addWidget(montar_card_etapa(conteudo), 3);
  linha_cards_->addWidget(montar_card_carga(conteudo), 2);
  c->addLayout(linha_cards_);
  c->addWidget(montar_card_verificacao(conteudo));
  c->addStretch(1);

  // Chained in pairs, so seven widgets make six calls. It has to follow the building of the cards,
  // since ordem_tab returns the members they assign.
  const std::vector<QWidget*> ordem = ordem_tab();
  for (std::size_t i = 1; i < ordem.size(); ++i) setTabOrder(ordem[i - 1], ordem[i]);

  // Return in a field runs what the stage offers next: starting from the fields of stage 0,
  // capturing from the standard's reading.
  for (QLineEdit* e : {campo_acall_, campo_acalh_, campo_responsavel_})
    connect(e, &QLineEdit::returnPressed, this, [this] {
      if (etapa_ == 0) iniciar();
    });
  connect(campo_padrao_, &QLineEdit::returnPressed, this, [this] {
    if (capturar_->isEnabled()) capturar();
  });
  // Wheel events over the content arrive at the viewport, so the filter sits there and not on the
  // scroll area.
  rolagem_->viewport()->installEventFilter(this);
}

QWidget* AssistenteCalibracao::montar_cabecalho(QWidget* pai) {
  auto* cabecalho = new QWidget(pai);
  auto* h = new QHBoxLayout(cabecalho);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(16);
  auto* textos = new QWidget(cabecalho);
  auto* tv = new QVBoxLayout(textos);
  tv->setContentsMargins(0, 0, 0, 0);
  tv->setSpacing(4);
  tv->addWidget(
      rotulo(textos, QStringLiteral("AJUSTE GUIADO · N1500LC"), fonte(9, true), COR_AMARELO));
  tv->addWidget(texto(textos, QStringLiteral("Assistente de Calibração Automática"),
                      fonte(23, true), COR_TEXTO));
  nota_servico_ = texto(
      textos,
      servico_proprio()
          ? QStringLiteral("O Korva acompanha o procedimento e registra cada etapa. ACALL, ACALH "
                           "e a confirmação P continuam sendo feitos no painel do N1500.")
          : QStringLiteral("O Korva reutiliza a comunicação já ativa com o N1500 e registra cada "
                           "etapa. ACALL, ACALH e a confirmação P continuam sendo feitos no "
                           "painel do indicador."),
      fonte(9), COR_TEXTO_SECUNDARIO);
  tv->addWidget(nota_servico_);
  h->addWidget(textos, 1);
  badge_ = rotulo(cabecalho, QStringLiteral("●  AGUARDANDO N1500"), fonte(9, true), COR_VERMELHO,
                  COR_CARD);
  badge_->setMargin(10);
  h->addWidget(badge_, 0, Qt::AlignTop);
  return cabecalho;
}

QWidget* AssistenteCalibracao::montar_card_etapa(QWidget* pai) {
  QuadroPintado* q = card(pai);
  auto* v = new QVBoxLayout(q);
  v->setContentsMargins(22, 18, 22, 20);
  v->setSpacing(8);
  numero_etapa_ = rotulo(q, QString(), fonte(9, true), COR_AMARELO);
  titulo_etapa_ = texto(q, QString(), fonte(16, true), COR_TEXTO);
  instrucao_ = texto(q, QString(), fonte(10), COR_TEXTO);
  v->addWidget(numero_etapa_);
  v->addWidget(titulo_etapa_);
  v->addSpacing(4);
  v->addWidget(instrucao_);

  auto* caixa = new QuadroPintado(q, COR_CARD_2, COR_BORDA);
  auto* cv = new QVBoxLayout(caixa);
  cv->setContentsMargins(14, 10, 14, 10);
  aviso_ = texto(caixa, QString(), fonte(9, true), COR_LARANJA);
  cv->addWidget(aviso_);
  v->addSpacing(4);
  v->addWidget(caixa);

  auto* campos = new QWidget(q);
  auto* g = new QGridLayout(campos);
  g->setContentsMargins(0, 6, 0, 0);
  g->setHorizontalSpacing(16);
  g->setVerticalSpacing(4);
  g->setColumnStretch(0, 1);
  g->setColumnStretch(1, 1);
  auto titulo_campo = [&](const QString& t) {
    return rotulo(campos, t, fonte(8, true), COR_TEXTO_SECUNDARIO);
  };
  campo_acall_ = entrada(campos);
  campo_acalh_ = entrada(campos);
  campo_responsavel_ = entrada(campos);
  campo_acall_->setText(ref(acall_));
  campo_acalh_->setText(ref(acalh_));
  // The type is tested before get<std::string>(), which throws on a number or null. A missing or
  // foreign value leaves the field empty, and iniciar then insists on a name.
  campo_responsavel_->setText(
      config_.contains("responsavel") && config_["responsavel"].is_string()
          ? QString::fromStdString(config_["responsavel"].get<std::string>())
          : QString());
  g->addWidget(titulo_campo(QStringLiteral("ACALL / referência baixa")), 0, 0);
  g->addWidget(titulo_campo(QStringLiteral("ACALH / referência alta")), 0, 1);
  g->addWidget(campo_acall_, 1, 0);
  g->addWidget(campo_acalh_, 1, 1);
  g->addItem(new QSpacerItem(0, 8), 2, 0);
  g->addWidget(titulo_campo(QStringLiteral("Responsável")), 3, 0, 1, 2);
  g->addWidget(campo_responsavel_, 4, 0, 1, 2);
  v->addWidget(campos);

  auto* botoes = new QWidget(q);
  auto* b = new QHBoxLayout(botoes);
  b->setContentsMargins(0, 10, 0, 0);
  b->setSpacing(10);
  b->addStretch(1);
  voltar_ = botao_korva(
      botoes, QStringLiteral("VOLTAR"), [this] { voltar(); }, false, 10);
  // Created without text: mostrar_etapa labels it for the stage, and avancar decides what a click
  // means.
  avancar_ = botao_korva(
      botoes, QString(), [this] { avancar(); }, true, 30);
  b->addWidget(voltar_);
  b->addWidget(avancar_);
  v->addWidget(botoes);
  v->addStretch(1);
  return q;
}

QWidget* AssistenteCalibracao::montar_card_carga(QWidget* pai) {
  QuadroPintado* q = card(pai);
  auto* v = new QVBoxLayout(q);
  v->setContentsMargins(22, 18, 22, 20);
  v->setSpacing(6);
  v->addWidget(rotulo(q, QStringLiteral("ACOMPANHAMENTO DA PV"), fonte(10, true), COR_AMARELO));
  auto* linha = new QWidget(q);
  auto* h = new QHBoxLayout(linha);
  h->setContentsMargins(0, 6, 0, 0);
  h->setSpacing(10);
  // The same placeholder that atualizar_leitura shows when there is no current load, so the card
  // reads as offline until the first reading.
  valor_carga_ = rotulo(linha, QStringLiteral("--,--"), fonte(44, true), COR_TEXTO);
  h->addWidget(valor_carga_, 0, Qt::AlignBottom);
  h->addWidget(rotulo(linha, QStringLiteral("tf"), fonte(16, true), COR_AMARELO), 0,
               Qt::AlignBottom);
  h->addStretch(1);
  v->addWidget(linha);
  porta_ = texto(q, QStringLiteral("Porta: -"), fonte(9), COR_TEXTO_SECUNDARIO);
  v->addWidget(porta_);
  v->addSpacing(6);
  v->addWidget(texto(q,
                     QStringLiteral("A PV deve aparecer com a mesma escala do display do N1500. "
                                    "Para esta instalação, DP.POS = 2, portanto 7,95 tf é exibido "
                                    "como 7,95 tf."),
                     fonte(8), COR_TEXTO_SECUNDARIO));
  v->addStretch(1);
  return q;
}

QWidget* AssistenteCalibracao::montar_card_verificacao(QWidget* pai) {
  QuadroPintado* q = card(pai);
  auto* v = new QVBoxLayout(q);
  v->setContentsMargins(22, 18, 22, 20);
  v->setSpacing(10);

  auto* topo = new QHBoxLayout;
  topo->addWidget(
      rotulo(q, QStringLiteral("VERIFICAÇÃO PÓS-AJUSTE"), fonte(10, true), COR_AMARELO));
  topo->addStretch(1);
  status_verificacao_ = rotulo(q, QStringLiteral("Disponível após concluir ACALH"), fonte(9, true),
                               COR_TEXTO_SECUNDARIO);
  topo->addWidget(status_verificacao_);
  v->addLayout(topo);

  auto* captura = new QHBoxLayout;
  captura->setSpacing(10);
  captura->addWidget(
      rotulo(q, QStringLiteral("Leitura do padrão (tf):"), fonte(9, true), COR_TEXTO));
  campo_padrao_ = entrada(q);
  campo_padrao_->setMaximumWidth(180);
  captura->addWidget(campo_padrao_);
  capturar_ = botao_korva(
      q, QStringLiteral("CAPTURAR COMPARAÇÃO"), [this] { capturar(); }, false, 22);
  // Stays disabled until the final stage is first shown. The Return key in campo_padrao_ respects
  // this too, as its handler tests isEnabled().
  capturar_->setEnabled(false);
  captura->addWidget(capturar_);
  captura->addStretch(1);
  v->addLayout(captura);

  tabela_ = new QTableWidget(0, int(COLUNAS.size()), q);
  tabela_->setHorizontalHeaderLabels(COLUNAS);
  tabela_->verticalHeader()->setVisible(false);
  tabela_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tabela_->verticalHeader()->setDefaultSectionSize(ALTURA_LINHA_TABELA);
  tabela_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  tabela_->horizontalHeader()->setFont(fonte(8, true));
  tabela_->horizontalHeader()->setFixedHeight(ALTURA_LINHA_TABELA);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Keeps the keyboard focus in campo_padrao_ when a row is clicked, so the next reading can be
  // typed straight away.
  tabela_->setFocusPolicy(Qt::NoFocus);
  tabela_->setFont(fonte(9));
  tabela_->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  tabela_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The colours are numbered so that one can serve several places: %3 draws the grid, the border
  // and the header's lines, and %2 is the text colour of cells, selection and header alike.
  tabela_->setStyleSheet(
      QStringLiteral("QTableWidget { background: %1; color: %2; gridline-color: %3; border: 1px "
                     "solid %3; selection-background-color: %4; selection-color: %2; }"
                     "QHeaderView::section { background: %5; color: %2; border: none; "
                     "border-right: 1px solid %3; border-bottom: 1px solid %3; padding: 0 6px; }")
          .arg(QString(COR_INPUT), QString(COR_TEXTO), QString(COR_BORDA),
               QString(COR_SELECAO_TABELA), QString(COR_CARD_2)));
  // 28 * (5 + 1) + 2 = 170 pixels: the header, five rows and one pixel of border above and below.
  // From the sixth point on the table scrolls.
  tabela_->setFixedHeight(ALTURA_LINHA_TABELA * (LINHAS_VISIVEIS + 1) + 2);
  v->addWidget(tabela_);

  // The opening text comes from the same function that redesenhar_tabela calls after each capture,
  // so the two cannot drift apart.
  resumo_ = texto(q, cal::resumo_verificacao(pontos_), fonte(9), COR_TEXTO);
  v->addWidget(resumo_);
  classe_ = texto(q, QString(), fonte(9, true), COR_TEXTO_SECUNDARIO);
  // Appears only once redesenhar_tabela finds a worst class among the points.
  classe_->hide();
  v->addWidget(classe_);
  return q;
}

std::vector<QWidget*> AssistenteCalibracao::ordem_tab() const {
  // Some of these widgets are hidden or disabled, depending on the stage. Qt passes over such
  // widgets when tabbing, so one fixed chain serves the whole procedure.
  return {campo_acall_, campo_acalh_,  campo_responsavel_, voltar_,
          avancar_,     campo_padrao_, capturar_};
}

// ---- stages ----

void AssistenteCalibracao::mostrar_etapa(int etapa) {
  // The handlers and voltar change stage through this method, so etapa_ and what is on screen move
  // together. It counts from 0 while the user reads 1 to 4: etapa_ 2 is shown as "ETAPA 3 DE 4".
  etapa_ = etapa;
  const QString n = QStringLiteral("\n\n");
  switch (etapa) {
    case 0:
      numero_etapa_->setText(QStringLiteral("ETAPA 1 DE 4"));
      titulo_etapa_->setText(QStringLiteral("PREPARAÇÃO"));
      instrucao_->setText(
          (servico_proprio()
               ? QStringLiteral("1. Feche o KDX Korva principal e o Diagnóstico para que apenas "
                                "este assistente utilize a porta COM.")
               : QStringLiteral("1. A comunicação ativa do KDX Korva será reutilizada; não abra o "
                                "Diagnóstico enquanto este assistente estiver em uso.")) +
          n +
          QStringLiteral(
              "2. Confirme que o N1500 está comunicando normalmente com o transmissor.") +
          n +
          QStringLiteral(
              "3. Instale o padrão/célula de carga de referência conforme o procedimento KDX.") +
          n + QStringLiteral("4. Deixe a prensa sem carga antes de avançar."));
      pintar(aviso_,
             QStringLiteral("O assistente NÃO grava parâmetros no N1500. A confirmação de ACALL e "
                            "ACALH continua sendo feita pela tecla P."),
             COR_LARANJA);
      avancar_->setText(QStringLiteral("INICIAR PROCEDIMENTO"));
      break;
    case 1:
      numero_etapa_->setText(QStringLiteral("ETAPA 2 DE 4"));
      titulo_etapa_->setText(QStringLiteral("ACALL · REFERÊNCIA BAIXA"));
      instrucao_->setText(
          QStringLiteral(
              "No painel do N1500, entre na calibração automática e deixe ACALL em %1 tf.")
              .arg(ref(acall_)) +
          n +
          QStringLiteral("Com a prensa sem carga e a referência mínima estabilizada, pressione P "
                         "no N1500 para confirmar o ponto baixo.") +
          n + QStringLiteral("Depois de pressionar P fisicamente, confirme abaixo."));
      pintar(aviso_,
             QStringLiteral("A referência válida é o padrão/célula de carga. A PV do Korva é "
                            "apenas acompanhamento."),
             COR_LARANJA);
      avancar_->setText(QStringLiteral("PRESSIONEI P · ACALL CONFIRMADO"));
      break;
    case 2:
      numero_etapa_->setText(QStringLiteral("ETAPA 3 DE 4"));
      titulo_etapa_->setText(QStringLiteral("ACALH · REFERÊNCIA ALTA"));
      instrucao_->setText(
          QStringLiteral("No painel do N1500, deixe ACALH em %1 tf.").arg(ref(acalh_)) + n +
          QStringLiteral("Aplique carga lentamente. Quando o PADRÃO atingir exatamente %1 tf, "
                         "estabilize a carga e pressione P no N1500.")
              .arg(ref(acalh_)) +
          n + QStringLiteral("O valor grande à direita é a PV transmitida pelo N1500."));
      pintar(aviso_,
             QStringLiteral("Alvo do padrão: %1 tf. Confirme pelo padrão de referência, não pelo "
                            "valor do N1500.")
                 .arg(ref(acalh_)),
             COR_AMARELO);
      avancar_->setText(QStringLiteral("PADRÃO EM %1 tf · PRESSIONEI P").arg(ref(acalh_)));
      break;
    // Stage 3, the last one: confirmar_acalh is what leads here and no handler goes further.
    default:
      numero_etapa_->setText(QStringLiteral("ETAPA 4 DE 4"));
      titulo_etapa_->setText(QStringLiteral("VERIFICAÇÃO FINAL"));
      instrucao_->setText(
          QStringLiteral("A calibração automática foi confirmada no painel.") + n +
          QStringLiteral("Alivie a carga com segurança e faça pontos de comparação usando o "
                         "padrão. Em cada ponto, digite a leitura do padrão e clique em CAPTURAR "
                         "COMPARAÇÃO.") +
          n +
          QStringLiteral("O Korva calcula a diferença entre o padrão e a PV recebida do N1500."));
      pintar(aviso_,
             QStringLiteral("Esta verificação não substitui certificado de calibração e não define "
                            "automaticamente conformidade metrológica."),
             COR_TEXTO_SECUNDARIO);
      avancar_->setText(QStringLiteral("FINALIZAR E REGISTRAR"));
      pintar(status_verificacao_, QStringLiteral("Captura liberada"), COR_VERDE);
      // Once enabled it stays so; it captures only in this stage.
      capturar_->setEnabled(true);
      break;
  }
  voltar_->setVisible(etapa_ > 0);
  // The fields are edited before the start only; going back to the start frees them again.
  const bool editaveis = etapa_ == 0;
  // Locking the name matters beyond looks: finalizar reads it from the field again, so it must
  // still be the one accepted in iniciar. The references in use are the members, already copied
  // from their fields.
  for (QLineEdit* e : {campo_acall_, campo_acalh_, campo_responsavel_}) e->setEnabled(editaveis);
  // In the last stage typing comes next, in the middle ones the confirmation button. Stage 0 sets
  // no focus here; abrir_janela chooses it when the window opens.
  if (etapa_ == 3)
    campo_padrao_->setFocus();
  else if (etapa_ > 0)
    avancar_->setFocus();
  // Back to the top after 40 ms and not at once, because the new texts can change the content's
  // height and with it the scroll range. The guarded pointer covers a dialog closed in between.
  QPointer<AssistenteCalibracao> eu(this);
  QTimer::singleShot(ESPERA_ROLAGEM_MS, this, [eu] {
    if (eu) eu->rolagem_->verticalScrollBar()->setValue(0);
  });
}

// One button serves the whole procedure. The handlers test their stage again because some are
// reached by other ways too, such as Return in a field for iniciar.
void AssistenteCalibracao::avancar() {
  switch (etapa_) {
    case 0:
      iniciar();
      break;
    case 1:
      confirmar_acall();
      break;
    case 2:
      confirmar_acalh();
      break;
    default:
      finalizar();
      break;
  }
}

// Only as fresh as the last atualizar_leitura, which is why the handlers call that just before
// asking.
bool AssistenteCalibracao::online() const { return carga_.has_value(); }

void AssistenteCalibracao::registrar_evento(const QString& nome, const Json& extras) {
  // carga_ goes in as it stands, possibly empty, so an event carries the load of the latest
  // reading and not one taken specially for it.
  eventos_.push_back(cal::criar_evento(nome, iso_local(cal::agora()), carga_, extras));
}

// Checks run from the references to the connection to the name, and the first failure stops with
// its own message. Nothing gathered by an earlier run is dropped until the final question has been
// answered with yes.
void AssistenteCalibracao::iniciar() {
  if (etapa_ != 0) return;
  const cal::ValidacaoReferencias v =
      cal::validar_referencias(campo_acall_->text(), campo_acalh_->text());
  if (!v.referencias) {
    avisar(this, QStringLiteral("Referências"), v.erro);
    return;
  }
  // Kept even if a later check fails. The fields are rewritten from the members, so the user sees
  // the value as it was understood, in the same format the questions and instructions use.
  acall_ = v.referencias->acall;
  acalh_ = v.referencias->acalh;
  campo_acall_->setText(ref(acall_));
  campo_acalh_->setText(ref(acalh_));
  // Refreshed here so that the test below does not rest on a reading from the previous timer tick.
  atualizar_leitura();
  if (!online()) {
    avisar(this, QStringLiteral("N1500 offline"),
           QStringLiteral("O N1500 precisa estar online antes de iniciar o procedimento."));
    return;
  }
  const QString responsavel = campo_responsavel_->text().trimmed();
  campo_responsavel_->setText(responsavel);
  if (responsavel.isEmpty()) {
    avisar(this, QStringLiteral("Responsável"),
           QStringLiteral("Informe o responsável pelo procedimento de calibração."));
    campo_responsavel_->setFocus();
    return;
  }
  if (!perguntar(this, QStringLiteral("Iniciar calibração assistida"),
                 QStringLiteral("ACALL: %1 tf\nACALH: %2 tf\nResponsável: %3\n\nO Korva apenas "
                                "acompanhará o procedimento; a tecla P continuará sendo "
                                "pressionada fisicamente no N1500. Continuar?")
                     .arg(ref(acall_), ref(acalh_), responsavel)))
    return;
  // A new start after going back to stage 0 begins an empty log: earlier events and points are
  // discarded. Explicit arrays keep both lists as lists in the record, even when no point is ever
  // captured.
  inicio_ = iso_local(cal::agora());
  eventos_ = Json::array();
  pontos_ = Json::array();
  redesenhar_tabela();
  // Logged after the lists are cleared, so this is the first event of the run, and it fixes the
  // references and the name accepted at the start.
  registrar_evento(
      QStringLiteral("procedimento_iniciado"),
      Json{{"acall_tf", acall_}, {"acalh_tf", acalh_}, {"responsavel", responsavel.toStdString()}});
  mostrar_etapa(1);
}

void AssistenteCalibracao::confirmar_acall() {
  if (etapa_ != 1) return;
  // The connection is tested before the question is put, so a lost link blocks the stage instead
  // of being logged as a confirmation.
  atualizar_leitura();
  if (!online()) {
    avisar(this, QStringLiteral("N1500 offline"),
           QStringLiteral("A comunicação foi perdida. Não avance até restabelecê-la."));
    return;
  }
  if (!perguntar(this, QStringLiteral("Confirmar ACALL"),
                 QStringLiteral("Confirma que ACALL estava em %1 tf, a referência mínima estava "
                                "aplicada e você pressionou P no N1500?")
                     .arg(ref(acall_))))
    return;
  // The timer goes on while the question is open, so the load stored with this event is from the
  // latest tick, not from the check above. Going back and confirming again adds a second event;
  // the first one stays.
  registrar_evento(QStringLiteral("acall_confirmado"), Json{{"referencia_tf", acall_}});
  mostrar_etapa(2);
}

void AssistenteCalibracao::confirmar_acalh() {
  if (etapa_ != 2) return;
  atualizar_leitura();
  if (!online()) {
    avisar(this, QStringLiteral("N1500 offline"),
           QStringLiteral("A comunicação foi perdida. Não avance até restabelecê-la."));
    return;
  }
  if (!perguntar(this, QStringLiteral("Confirmar ACALH"),
                 QStringLiteral("Confirma que o PADRÃO atingiu %1 tf, ACALH estava em %1 tf e "
                                "você pressionou P no N1500?")
                     .arg(ref(acalh_))))
    return;
  // The load the indicator showed when the technician pressed P (taken now, not at the question).
  atualizar_leitura();
  // The link may have dropped while the question was open. The confirmation still counts, since
  // the key was pressed on the panel: the load is written as null and the procedure moves on.
  registrar_evento(QStringLiteral("acalh_confirmado"),
                   Json{{"referencia_tf", acalh_},
                        {"pv_n1500_no_instante_tf", carga_ ? Json(*carga_) : Json(nullptr)}});
  mostrar_etapa(3);
}

void AssistenteCalibracao::voltar() {
  if (etapa_ == 0) return;
  // Asks only when there are points to worry about, yet going back does not delete them. They are
  // still there on returning to the last stage, and only a new start through iniciar clears them,
  // together with the events.
  if (etapa_ == 3 && !pontos_.empty() &&
      !perguntar(this, QStringLiteral("Voltar"),
                 QStringLiteral("Existem pontos de verificação capturados. Deseja voltar mesmo "
                                "assim?")))
    return;
  mostrar_etapa(etapa_ - 1);
}

void AssistenteCalibracao::capturar() {
  if (etapa_ != 3) return;
  // The standard's value is typed by hand, so the indicator's load is read again at this moment to
  // pair the two as closely as possible.
  atualizar_leitura();
  if (!online()) {
    avisar(this, QStringLiteral("N1500 offline"),
           QStringLiteral("Não há uma PV válida do N1500 para comparar."));
    return;
  }
  // When the text cannot be read as a reference it stays in the field for correction; it is
  // cleared only after a point was stored.
  const std::optional<double> padrao = cal::ler_referencia(campo_padrao_->text());
  if (!padrao) {
    avisar(this, QStringLiteral("Padrão de referência"),
           QStringLiteral("Digite a leitura atual do padrão em tf."));
    campo_padrao_->setFocus();
    return;
  }
  // carga_ certainly has a value here: online() was just tested and no event loop has run since.
  // The number is the count plus one, so after two points the next is 3.
  pontos_.push_back(
      cal::criar_ponto(int(pontos_.size()) + 1, iso_local(cal::agora()), *padrao, *carga_));
  campo_padrao_->clear();
  campo_padrao_->setFocus();
  redesenhar_tabela();
}

// Rebuilds the whole table from pontos_, which is the only source: nothing is read back from the
// cells. Called with an empty list it clears the rows, the summary and the class line, as iniciar
// needs.
void AssistenteCalibracao::redesenhar_tabela() {
  tabela_->setRowCount(int(pontos_.size()));
  // contains comes first because operator[] on a const Json must not be given a missing key. An
  // empty result lets the percentage stay unknown, while the loads below fall back to 0.
  auto numero = [](const Json& p, const char* chave) -> std::optional<double> {
    return p.contains(chave) && p[chave].is_number() ? std::optional(p[chave].get<double>())
                                                     : std::nullopt;
  };
  for (int i = 0; i < int(pontos_.size()); ++i) {
    const Json& p = pontos_[std::size_t(i)];
    const std::optional<double> pct = numero(p, "erro_pct");
    // Without a percentage there may be no class, and the cell then shows a dash.
    const std::optional<QString> classe = cal::classe_iso7500(pct);
    const QStringList celulas = {
        QString::number(p.value("numero", i + 1)),
        cal::texto_carga(numero(p, "padrao_tf").value_or(0.0)),
        cal::texto_carga(numero(p, "n1500_tf").value_or(0.0)),
        cal::texto_erro(numero(p, "erro_tf").value_or(0.0)),
        cal::texto_erro_pct(pct),
        classe.value_or(QStringLiteral("-")),
    };
    for (int c = 0; c < celulas.size(); ++c) {
      auto* item = new QTableWidgetItem(celulas[c]);
      item->setTextAlignment(Qt::AlignCenter);
      // The table takes ownership of the item and deletes the one it replaces, so redrawing does
      // not pile items up.
      tabela_->setItem(i, c, item);
    }
  }
  // Only five rows are visible, so the newest point is brought into view.
  if (!pontos_.empty()) tabela_->scrollToBottom();
  resumo_->setText(cal::resumo_verificacao(pontos_));
  const std::optional<QString> pior = cal::pior_classe(pontos_);
  classe_->setVisible(pior.has_value());
  // The colour depends on comparing the text itself, so the wording "fora de classe" must stay
  // identical to what pior_classe returns. A change on one side alone would lose the orange
  // warning.
  if (pior)
    pintar(classe_, QStringLiteral("Pior classe pelo erro relativo (ISO 7500-1): %1").arg(*pior),
           *pior == QStringLiteral("fora de classe") ? COR_LARANJA : COR_TEXTO_SECUNDARIO);
}

void AssistenteCalibracao::finalizar() {
  if (etapa_ != 3) return;
  if (!perguntar(this, QStringLiteral("Finalizar procedimento"),
                 QStringLiteral("Deseja finalizar e registrar esta calibração assistida?\n\nO "
                                "registro documenta o procedimento realizado, mas não substitui "
                                "um certificado de calibração.")))
    return;
  // One instant gives both the end time in the record and the date passed to
  // registrar_procedimento, so the two agree even around midnight.
  const QDateTime fim = cal::agora();
  cal::DadosRegistro d;
  d.inicio = inicio_;
  d.fim = iso_local(fim);
  d.acall_tf = acall_;
  d.acalh_tf = acalh_;
  d.responsavel = campo_responsavel_->text().trimmed();
  // The port is the one reported at the end of the procedure, while the configuration is the one
  // loaded when the dialog opened.
  d.porta = servico_->snapshot().porta;
  d.config_equipamento = config_;
  d.eventos = eventos_;
  d.verificacao = pontos_;
  const Json registro = cal::montar_registro(d);

  cal::ResultadoRegistro r;
  // On failure the dialog stays in the last stage with its events and points intact, so finishing
  // can be tried again.
  try {
    r = cal::registrar_procedimento(registro, fim.date(), caminhos_);
  } catch (const std::exception& e) {
    avisar(this, QStringLiteral("Registro"),
           QStringLiteral("Não foi possível salvar o registro.\n\nErro: %1")
               .arg(QString::fromUtf8(e.what())),
           TipoDialogo::Erro);
    return;
  }
  // Reached only after the record was saved, and before the success message, so the caller already
  // has the new configuration while that message is open.
  if (ao_finalizar_) {
    try {
      ao_finalizar_(r.config_salva, registro);
    } catch (...) {
      // The registration stands; whoever asked to be told copes with its own failure.
    }
  }
  // The folder's real name, with the system's separator: "dados\..." on Windows.
  const QString onde =
      QDir::toNativeSeparators(QFileInfo(caminhos_.registros).dir().dirName() + QLatin1Char('/') +
                               QFileInfo(caminhos_.registros).fileName());
  QString mensagem =
      QStringLiteral("Procedimento registrado com sucesso.\n\nO histórico foi salvo em %1.")
          .arg(onde);
  if (!r.copia_preservada.isEmpty())
    mensagem += QStringLiteral("\n\nO arquivo anterior não pôde ser lido e foi preservado em %1.")
                    .arg(QFileInfo(r.copia_preservada).fileName());
  avisar(this, QStringLiteral("Calibração assistida"), mensagem, TipoDialogo::Informacao);
  // Set before close() because the stage is still 3: closeEvent would otherwise ask whether to
  // abandon a procedure that has just been recorded.
  fechando_ = true;
  close();
}

// ---- live load ----

void AssistenteCalibracao::atualizar_leitura() {
  // One snapshot is taken and used throughout, so the load, its time, the port and the error shown
  // belong to the same state of the service.
  const SnapshotN1500 s = servico_->snapshot();
  const QString porta = s.porta.trimmed().isEmpty() ? QStringLiteral("-") : s.porta;
  // A service still online with an old reading (its request hangs) is not a live load.
  const bool recente =
      s.sample_time && relogio_monotonico() - *s.sample_time <= LIMITE_AMOSTRA_HARDWARE_S;
  // All three are required: a service that is online but has no load, no sample time or an old
  // sample counts as offline. The age comes from the monotonic clock, so setting the system's time
  // does not affect it.
  if (s.online && s.valor_tf && recente) {
    carga_ = s.valor_tf;
    // The formatting affects the label alone; carga_ keeps the value as read, and that is what
    // events and points store.
    valor_carga_->setText(formatar_virgula(*s.valor_tf, 2));
    pintar(badge_, QStringLiteral("●  N1500 ONLINE"), COR_VERDE);
    porta_->setText(QStringLiteral("Porta: %1").arg(porta));
  } else {
    // Emptying carga_ is what makes online() false, so the next confirmation or capture is
    // refused. Keeping the last load would let an outdated value enter the record.
    carga_.reset();
    valor_carga_->setText(QStringLiteral("--,--"));
    pintar(badge_, QStringLiteral("●  N1500 OFFLINE"), COR_VERMELHO);
    porta_->setText(QStringLiteral("Porta: %1").arg(porta) +
                    (s.erro.isEmpty() ? QString() : QStringLiteral(" · %1").arg(s.erro)));
  }
}

// ---- window ----

void AssistenteCalibracao::closeEvent(QCloseEvent* e) {
  // At stage 0 nothing has been started, so the window closes without a question. fechando_ skips
  // it when finalizar closes the window, or when closing was agreed before.
  if (!fechando_ && etapa_ > 0 &&
      !perguntar(this, QStringLiteral("Fechar assistente"),
                 QStringLiteral("Existe um procedimento de calibração em andamento.\n\nFechar o "
                                "assistente não desfaz ajustes já confirmados fisicamente no "
                                "N1500.\n\nDeseja fechar mesmo assim?"))) {
    e->ignore();
    return;
  }
  // Must precede the base class call: QDialog::closeEvent calls reject(), which would start
  // another close() if this were still false.
  fechando_ = true;
  if (timer_) timer_->stop();
  // A borrowed service is not stopped, because the rest of the program goes on using it.
  if (proprio_) proprio_->stop();
  QDialog::closeEvent(e);
}

void AssistenteCalibracao::reject() {
  // Escape goes through the close button's question; once closing was agreed (QDialog's own
  // close handling ends here too), the dialog is let go.
  if (fechando_)
    QDialog::reject();
  else
    close();
}

bool AssistenteCalibracao::eventFilter(QObject* alvo, QEvent* evento) {
  if (evento->type() == QEvent::Wheel && alvo == rolagem_->viewport()) {
    // One notch is 120 units and turning away from the user is positive, hence the minus sign
    // below. Two notches toward the user give -240, so 2 steps of 40, or 80 pixels down; a delta
    // of 60 gives 0.
    const int delta = static_cast<QWheelEvent*>(evento)->angleDelta().y();
    QScrollBar* barra = rolagem_->verticalScrollBar();
    // Whole notches only, truncated toward zero: a touchpad's small steps add up to nothing.
    barra->setValue(barra->value() + (-delta / 120) * barra->singleStep());
    // Consumed even when nothing moved, so the scroll area does not add its own scrolling on top.
    return true;
  }
  return QDialog::eventFilter(alvo, evento);
}

void AssistenteCalibracao::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Takes the width from the event, the new size of the dialog, and not from the viewport, whose
  // width also changes when the scroll bar appears.
  aplicar_layout(e->size().width());
}

void AssistenteCalibracao::aplicar_layout(int largura) {
  const bool lado = largura >= LARGURA_LADO_A_LADO;
  // The rest runs only when the limit is crossed: 900 is side by side, 899 is stacked. montar
  // builds the cards side by side, so lado_a_lado_ has to start as true or the first narrow width
  // would be passed over.
  if (lado == lado_a_lado_) return;
  lado_a_lado_ = lado;
  linha_cards_->setDirection(lado ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Stacked, each card takes the height it asks for; side by side, three fifths and two.
  linha_cards_->setStretch(0, lado ? 3 : 0);
  linha_cards_->setStretch(1, lado ? 2 : 0);
  // Laid out again at once at the height the new arrangement asks for: left to the posted
  // layout requests, the content kept the old arrangement's height and the wrapped texts of the
  // stacked cards were cut.
  QWidget* conteudo = rolagem_->widget();
  conteudo->layout()->invalidate();
  // Activating now brings the size hints up to date, which heightForWidth in the resize below
  // relies on.
  conteudo->layout()->activate();
  const int w = rolagem_->viewport()->width();
  // Wrapped texts make the height depend on the width, so it is asked for at the viewport's width.
  // The viewport's height is the lower limit: with 600 visible and 820 needed the content gets 820
  // and scrolls; with 400 needed it fills the 600.
  conteudo->resize(w, std::max(rolagem_->viewport()->height(), conteudo->heightForWidth(w)));
}

// Returns at once with the window open; there is no result to wait for, and ao_finalizar is the
// way to learn of a saved record. The dialog deletes itself when closed, so a caller that keeps
// the pointer must guard it.
AssistenteCalibracao* abrir_janela(QWidget* pai, N1500HardwareService* servico,
                                   AoFinalizar ao_finalizar) {
  QWidget* dono = pai ? pai->window() : nullptr;
  auto* janela = new AssistenteCalibracao(dono, servico, std::move(ao_finalizar));
  janela->setAttribute(Qt::WA_DeleteOnClose);
  // Set before show(), because a change of modality has no effect on a window already visible.
  janela->setWindowModality(Qt::ApplicationModal);
  // Without an owner the usable area is taken from the dialog's own screen.
  const GeometriaJanela g =
      geometria_janela_ferramenta(area_util_da_janela(dono ? dono : janela), REGRA_ASSISTENTE);
  janela->setMinimumSize(g.largura_minima, g.altura_minima);
  janela->resize(g.largura, g.altura);
  janela->move(g.x, g.y);
  if (dono) {
    QPointer<QWidget> p(dono);
    // Tied to destroyed, so the owner comes back to the front once the dialog is really gone. The
    // guarded pointer covers an owner that is itself being torn down.
    QObject::connect(janela, &QObject::destroyed, dono, [p] {
      if (!p) return;
      p->raise();
      p->activateWindow();
    });
  }
  janela->show();
  janela->raise();
  janela->activateWindow();
  // The references already hold values, so the name is the field most likely to need typing.
  janela->campo_responsavel()->setFocus();
  return janela;
}

int executar_assistente_sozinho() {
  // Comes before the window because the dialog's constructor already reads the configuration. A
  // QApplication must exist by now.
  caminhos::garantir_estrutura_dados();
  // With no service passed in the dialog creates and owns one, and the empty callback means that
  // finalizar notifies nobody.
  abrir_janela(nullptr, nullptr, {});
  // The dialog is not waited for directly: by Qt's default the event loop ends when the last
  // window closes.
  return QApplication::exec();
}

}  // namespace korva::assistente_calibracao
