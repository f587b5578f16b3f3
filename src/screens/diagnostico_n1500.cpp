/*
 * Tests and continuously reads the PV of an N1500 over a serial port, showing value, counters,
 * status and a log. The fields become a configuration, requests go to a TrocasN1500 object, and
 * its results come back by signal to ao_resultado, which updates the screen and asks for the next
 * reading. ativa_, abrindo_, sessao_ and fechando_ decide whether a result still matters or a
 * command may run. Settings are saved on request, after a successful test and on the first valid
 * reading of a session. Closing hides the window at once, while the exchange object lives on until
 * it reports its end. Two entry points open the window: over a caller's window, pausing its
 * service, or alone with its own event loop.
 */
#include "screens/diagnostico_n1500.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

#include "base/formato.h"
#include "base/geometria_ferramenta.h"
#include "base/paleta.h"
#include "press/hardware_n1500.h"
#include "screens/secoes_novo_ensaio.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/geometria_janela.h"
#include "widgets/lista_fixa.h"
#include "widgets/rotulos.h"

namespace korva::diagnostico_n1500 {

namespace {

// Compared with the width of the scroll viewport, not of the window: 900 gives two columns, 899
// gives one.
constexpr int LARGURA_DUAS_COLUNAS = 900;
// Used for the first arrangement only, before a resize event brings the real viewport width.
constexpr int LARGURA_INICIAL = 1040;
// One wheel unit scrolls this many pixels.
constexpr int PASSO_ROLAGEM = 48;
// Height of the log in lines of text; older lines are reached by scrolling.
constexpr int LINHAS_LOG = 12;
constexpr const char* COR_LOG_FUNDO = "#0A0E12";
constexpr const char* COR_LOG_TEXTO = "#C7D0D9";
// definir_status compares its text with this constant to choose the green badge, so the online
// state must be set through it.
const QString STATUS_ONLINE = QStringLiteral("N1500 ONLINE");
const QString TITULO_SALVAR_LOG = QStringLiteral("Salvar log");

QLabel* texto_quebravel(QWidget* pai, const QString& texto, const QFont& f, const QString& cor) {
  QLabel* l = rotulo_quebravel(pai, f, cor);
  l->setText(texto);
  return l;
}

// A one-line input in the look of every form of the program.
QLineEdit* entrada(QWidget* pai) { return formulario::entrada(pai, 12); }

// A caption over its control.
QWidget* campo(QWidget* pai, const QString& texto, QWidget* controle, QWidget* abaixo = nullptr) {
  auto* bloco = new QWidget(pai);
  auto* v = new QVBoxLayout(bloco);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(5);
  QLabel* l = texto_quebravel(bloco, texto, fonte(8, true), COR_TEXTO_SECUNDARIO);
  // The buddy link ties the caption to its control, which Qt's accessibility support uses to name
  // the control.
  l->setBuddy(controle);
  v->addWidget(l);
  // The control was created on the card body; from here it belongs to the block and is shown,
  // hidden and deleted with it.
  controle->setParent(bloco);
  v->addWidget(controle);
  if (abaixo) {
    abaixo->setParent(bloco);
    v->addWidget(abaixo, 0, Qt::AlignLeft);
  }
  return bloco;
}

// A card with its title and a body laid out by the caller.
QFrame* card(QWidget* pai, const QString& titulo, QLayout* corpo) {
  QFrame* c = criar_card(pai);
  // The cast is unchecked: it relies on criar_card giving the card a QGridLayout.
  auto* grade = static_cast<QGridLayout*>(c->layout());
  criar_titulo_card(c, titulo, {}, 0);
  auto* miolo = new QWidget(c);
  corpo->setContentsMargins(22, 4, 22, 20);
  // This gives the caller's layout its widget. The callers fetch that widget with parentWidget()
  // right after card() returns and create their controls on it.
  miolo->setLayout(corpo);
  grade->addWidget(miolo, 1, 0);
  // The body takes the spare height, so the title stays at the top when the card beside it is
  // taller.
  grade->setRowStretch(1, 1);
  return c;
}

// Returns an empty path when the dialog is cancelled, which salvar_log takes as nothing to save.
QString escolher_log_padrao(QWidget* pai, const QString& sugestao) {
  return QFileDialog::getSaveFileName(pai, TITULO_SALVAR_LOG, sugestao,
                                      QStringLiteral("Texto (*.txt);;Todos os arquivos (*)"));
}

}  // namespace

// caminho_config_ and trocas_ are initialised from dep_, not from the parameter already moved
// away, so dep_ has to be declared before both of them in the class.
DiagnosticoN1500App::DiagnosticoN1500App(QWidget* root, std::function<void()> ao_fechar,
                                         DependenciasDiagnostico dependencias)
    : QWidget(root),
      root_(root),
      ao_fechar_(std::move(ao_fechar)),
      dep_(std::move(dependencias)),
      caminho_config_(dep_.caminho_config.isEmpty() ? caminho_config_n1500() : dep_.caminho_config),
      trocas_(std::make_unique<TrocasN1500>(dep_.fabrica)) {
  if (root_) {
    root_->setWindowTitle(TITULO_JANELA);
    preencher_fundo(root_, COR_FUNDO);
    // A root that already has a layout of another kind gives null here, and its layout is left as
    // it is.
    auto* v = qobject_cast<QVBoxLayout*>(root_->layout());
    if (!root_->layout()) v = new QVBoxLayout(root_);
    if (v) {
      v->setContentsMargins(0, 0, 0, 0);
      v->addWidget(this);
    }
    // Close and Escape are delivered to the root window, not to this widget, so eventFilter has to
    // catch them there.
    root_->installEventFilter(this);
  }
  // Single shot, because each reading is scheduled only after the previous answer; requests cannot
  // pile up behind a slow indicator.
  proxima_leitura_.setSingleShot(true);
  connect(&proxima_leitura_, &QTimer::timeout, this, [this] { ler_agora(); });
  connect(trocas_.get(), &TrocasN1500::resultado, this,
          [this](const ResultadoTroca& r) { ao_resultado(r); });

  const Json dados = carregar_config_local(caminho_config_);
  // The order matters: montar creates the lists and the log, atualizar_portas fills portas_, and
  // only then can preencher select the saved port, which it does just when that port is present.
  // The port search is silent so that the log begins with the two lines below.
  montar();
  atualizar_portas(true);
  preencher(dados);
  definir_status(QStringLiteral("SEM CONEXÃO"));
  registrar(QStringLiteral("Diagnóstico inicializado."));
  registrar(QStringLiteral("Aguardando conversor USB/RS-485 e N1500."));
}

// fechar() empties trocas_, so the exchange object is destroyed here only when the widget goes
// without passing through fechar().
DiagnosticoN1500App::~DiagnosticoN1500App() = default;

// ---- Building ------------------------------------------------------------------------------

void DiagnosticoN1500App::montar() {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  rolagem_->verticalScrollBar()->setSingleStep(PASSO_ROLAGEM);
  v->addWidget(rolagem_);
  auto* conteudo = new QWidget;
  rolagem_->setWidget(conteudo);
  grade_ = new QGridLayout(conteudo);
  grade_->setContentsMargins(26, 22, 26, 24);
  grade_->setHorizontalSpacing(16);
  grade_->setVerticalSpacing(16);

  cabecalho_ = montar_cabecalho(conteudo);
  badge_ = new QLabel(conteudo);
  badge_->setFont(fonte(10, true));
  badge_->setContentsMargins(16, 9, 16, 9);
  card_parametros_ = montar_parametros(conteudo);
  card_leitura_ = montar_leitura(conteudo);
  card_log_ = montar_log(conteudo);
  nota_rodape_ = texto_quebravel(
      conteudo,
      QStringLiteral("Padrão atual validado: 9600 · N · endereço 1 · 1 stop bit · casas decimais "
                     "2. Ajuste somente para coincidir com o N1500 instalado."),
      fonte(8), COR_TEXTO_SECUNDARIO);
  botoes_rodape_ = montar_rodape_botoes(conteudo);

  // ordem_tab() returns member pointers, so this must follow the montar_ calls that set them.
  // Linking neighbours in pairs turns its 13 controls into one chain.
  const std::vector<QWidget*> ordem = ordem_tab();
  for (std::size_t i = 1; i < ordem.size(); ++i) setTabOrder(ordem[i - 1], ordem[i]);

  // The wheel scrolls the window wherever the pointer is; over a list it never changes the
  // value by accident. The log keeps its own scrolling.
  rolagem_->viewport()->installEventFilter(this);
  for (QComboBox* l : {porta_, baud_, paridade_, casas_}) l->installEventFilter(this);
  // The grid is still empty here, so aplicar_layout cannot take its early return and places the
  // pieces whatever value duas_colunas_ starts with.
  aplicar_layout(LARGURA_INICIAL);
}

QWidget* DiagnosticoN1500App::montar_cabecalho(QWidget* pai) {
  auto* bloco = new QWidget(pai);
  auto* v = new QVBoxLayout(bloco);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  v->addWidget(
      rotulo(bloco, QStringLiteral("DIAGNÓSTICO DE COMUNICAÇÃO"), fonte(9, true), COR_AMARELO));
  v->addWidget(
      rotulo(bloco, QStringLiteral("N1500 · RS-485 / Modbus RTU"), fonte(24, true), COR_TEXTO));
  // Kept in a member because aplicar_layout changes its maximum width along with the window.
  nota_cabecalho_ = texto_quebravel(
      bloco,
      QStringLiteral("Diagnóstico da comunicação entre o Korva e o N1500. Os campos desta tela "
                     "configuram a comunicação e a interpretação local da PV; eles NÃO "
                     "reprogramam o indicador físico."),
      fonte(9), COR_TEXTO_SECUNDARIO);
  v->addWidget(nota_cabecalho_);
  return bloco;
}

QWidget* DiagnosticoN1500App::montar_parametros(QWidget* pai) {
  auto* g = new QGridLayout;
  g->setHorizontalSpacing(16);
  g->setVerticalSpacing(12);
  g->setColumnStretch(0, 1);
  g->setColumnStretch(1, 1);
  QFrame* c = card(pai, QStringLiteral("PARÂMETROS DE COMUNICAÇÃO"), g);
  // Null until card() has installed the layout, which is why the controls are created after the
  // card.
  QWidget* miolo = g->parentWidget();

  porta_ = lista_fixa(miolo, {});
  // Keeps room for about 14 characters even while the list is empty or holds short names.
  porta_->setMinimumContentsLength(14);
  // Passing false makes a refresh by hand report what it found in the log, unlike the one at
  // start-up.
  atualizar_ = botao_korva(
      miolo, QStringLiteral("ATUALIZAR PORTAS"), [this] { atualizar_portas(false); }, false, 18);
  baud_ = lista_fixa(miolo, BAUDS);
  paridade_ = lista_fixa(miolo, PARIDADES);
  casas_ = lista_fixa(miolo, DP_POS_OPCOES);
  // The starting texts of the address and the timeout last only until the constructor calls
  // preencher, which overwrites both fields.
  endereco_ = entrada(miolo);
  endereco_->setText(QStringLiteral("1"));
  timeout_ = entrada(miolo);
  timeout_->setText(QStringLiteral("1.0"));

  g->addWidget(campo(miolo, QStringLiteral("Porta COM"), porta_, atualizar_), 0, 0, 1, 2);
  g->addWidget(campo(miolo, QStringLiteral("Baud rate"), baud_), 1, 0);
  g->addWidget(campo(miolo, QStringLiteral("Paridade"), paridade_), 1, 1);
  g->addWidget(
      campo(miolo, QStringLiteral("Casas decimais da PV no Korva (igual ao DP.POS)"), casas_), 2, 0,
      1, 2);
  g->addWidget(campo(miolo, QStringLiteral("Endereço Modbus"), endereco_), 3, 0);
  g->addWidget(campo(miolo, QStringLiteral("Timeout (s)"), timeout_), 3, 1);

  auto* caixa = new QuadroPintado(miolo, COR_CARD_2, COR_BORDA);
  auto* cv = new QVBoxLayout(caixa);
  cv->setContentsMargins(14, 10, 14, 10);
  aviso_ = texto_quebravel(
      caixa,
      QStringLiteral("IMPORTANTE: Porta COM, baud, paridade e endereço dizem ao Korva como se "
                     "comunicar. Casas decimais dizem como interpretar o registrador 0000. Nada "
                     "aqui altera o N1500: os valores devem coincidir com o indicador físico."),
      fonte(8, true), COR_AMARELO);
  cv->addWidget(aviso_);
  g->addWidget(caixa, 4, 0, 1, 2);
  return c;
}

QWidget* DiagnosticoN1500App::montar_leitura(QWidget* pai) {
  auto* v = new QVBoxLayout;
  v->setSpacing(8);
  QFrame* c = card(pai, QStringLiteral("LEITURA DA PV · CARGA"), v);
  QWidget* miolo = v->parentWidget();

  auto* linha_valor = new QHBoxLayout;
  linha_valor->setSpacing(10);
  // Only mostrar_leitura replaces this placeholder. A later failure leaves the last value on
  // display, and the badge tells that communication was lost.
  valor_ = rotulo(miolo, QStringLiteral("--.-"), fonte(42, true), COR_TEXTO);
  QLabel* unidade = rotulo(miolo, QStringLiteral("tf"), fonte(16, true), COR_AMARELO);
  linha_valor->addWidget(valor_, 0, Qt::AlignBottom);
  linha_valor->addWidget(unidade, 0, Qt::AlignBottom);
  linha_valor->addStretch(1);
  v->addLayout(linha_valor);
  bruto_ = texto_quebravel(miolo, QStringLiteral("Registrador 0000: aguardando leitura"), fonte(9),
                           COR_TEXTO_SECUNDARIO);
  v->addWidget(bruto_);
  // The first text comes from the counters themselves, so it has the same form as the updates
  // written by contar.
  linha_contadores_ = texto_quebravel(miolo, contadores_.texto(), fonte(8), COR_TEXTO_SECUNDARIO);
  v->addWidget(linha_contadores_);
  v->addSpacing(6);

  auto* botoes = new QHBoxLayout;
  botoes->setSpacing(10);
  testar_ = botao_korva(
      miolo, QStringLiteral("TESTAR CONEXÃO"), [this] { testar_conexao(); }, true, 18);
  leitura_ = botao_korva(
      miolo, QStringLiteral("INICIAR LEITURA"), [this] { alternar_leitura(); }, false, 18);
  botoes->addWidget(testar_);
  botoes->addWidget(leitura_);
  botoes->addStretch(1);
  v->addLayout(botoes);
  v->addStretch(1);
  return c;
}

QWidget* DiagnosticoN1500App::montar_log(QWidget* pai) {
  auto* v = new QVBoxLayout;
  v->setSpacing(8);
  QFrame* c = card(pai, QStringLiteral("LOG DE DIAGNÓSTICO"), v);
  QWidget* miolo = v->parentWidget();

  log_ = new QPlainTextEdit(miolo);
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  log_->setMaximumBlockCount(5000);  // hours of reading must not grow it without end
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSize(9);
  log_->setFont(mono);
  log_->setFrameShape(QFrame::NoFrame);
  QPalette pal = log_->palette();
  pal.setColor(QPalette::Base, QColor(COR_LOG_FUNDO));
  pal.setColor(QPalette::Text, QColor(COR_LOG_TEXTO));
  log_->setPalette(pal);
  log_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; padding: 6px; }")
                          .arg(COR_LOG_FUNDO, COR_LOG_TEXTO));
  log_->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  // Reachable from the keyboard, to scroll and copy it; Tab moves on.
  log_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  log_->setFocusPolicy(Qt::StrongFocus);
  log_->setTabChangesFocus(true);
  const int linha = QFontMetrics(mono).lineSpacing();
  // Room for the lines, the 6 px stylesheet padding above and below, and the document margin
  // twice. With a line spacing of 15 and a margin of 4 that is 180 + 12 + 8 = 200 px. Changing the
  // padding in the stylesheet means changing the 6 here.
  log_->setFixedHeight(LINHAS_LOG * linha + 2 * 6 + 2 * int(log_->document()->documentMargin()));
  v->addWidget(log_);

  auto* barra = new QHBoxLayout;
  barra->addStretch(1);
  salvar_log_ = botao_korva(
      miolo, QStringLiteral("SALVAR LOG"), [this] { salvar_log(); }, false, 14);
  barra->addWidget(salvar_log_);
  v->addLayout(barra);
  return c;
}

QWidget* DiagnosticoN1500App::montar_rodape_botoes(QWidget* pai) {
  auto* bloco = new QWidget(pai);
  auto* h = new QHBoxLayout(bloco);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  h->addStretch(1);
  fechar_ = botao_korva(
      bloco, QStringLiteral("FECHAR"), [this] { fechar(); }, false, 12);
  salvar_ = botao_korva(
      bloco, QStringLiteral("SALVAR PARÂMETROS"), [this] { salvar_parametros(); }, true, 20);
  h->addWidget(fechar_);
  h->addWidget(salvar_);
  return bloco;
}

// Follows the screen from the parameters to the footer and holds in both arrangements, since
// aplicar_layout moves widgets without touching the tab chain. A new control has to be added here
// to get its place in it.
std::vector<QWidget*> DiagnosticoN1500App::ordem_tab() const {
  return {porta_,  atualizar_, baud_, paridade_,   casas_,  endereco_, timeout_,
          testar_, leitura_,   log_,  salvar_log_, fechar_, salvar_};
}

// Takes the viewport width. The text widths follow every call, while the grid is rebuilt only when
// the number of columns changes.
void DiagnosticoN1500App::aplicar_layout(int largura) {
  const bool duas = largura >= LARGURA_DUAS_COLUNAS;
  if (duas) {
    nota_cabecalho_->setMaximumWidth(720);
    aviso_->setMaximumWidth(440);
  } else {
    // In one column the notes follow the window but never get a limit below 420: a width of 800
    // gives 680 and 660, a width of 500 gives 420 for both.
    nota_cabecalho_->setMaximumWidth(std::max(420, largura - 120));
    aviso_->setMaximumWidth(std::max(420, largura - 140));
  }
  // Spares the rebuild on each step of a resize; the count lets the very first call through.
  if (duas == duas_colunas_ && grade_->count() > 0) return;
  duas_colunas_ = duas;
  for (QWidget* w : {cabecalho_, static_cast<QWidget*>(badge_), card_parametros_, card_leitura_,
                     card_log_, static_cast<QWidget*>(nota_rodape_), botoes_rodape_})
    grade_->removeWidget(w);
  // A QGridLayout keeps row stretches after its widgets are removed. Without this reset, the
  // filler row 4 of the two-column form would stretch the log card, which sits in row 4 of the
  // single column.
  for (int i = 0; i < 8; ++i) grade_->setRowStretch(i, 0);
  if (duas) {
    grade_->addWidget(cabecalho_, 0, 0);
    grade_->addWidget(badge_, 0, 1, Qt::AlignRight | Qt::AlignTop);
    grade_->addWidget(card_parametros_, 1, 0);
    grade_->addWidget(card_leitura_, 1, 1);
    grade_->addWidget(card_log_, 2, 0, 1, 2);
    grade_->addWidget(nota_rodape_, 3, 0, Qt::AlignVCenter);
    grade_->addWidget(botoes_rodape_, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    // These column stretches stay set in the narrow form too, where they do no harm because each
    // piece spans both columns.
    grade_->setColumnStretch(0, 1);
    grade_->setColumnStretch(1, 1);
    // An empty row below the last piece takes the spare height, so the cards keep to the top; row
    // 7 does the same in the single column.
    grade_->setRowStretch(4, 1);
  } else {
    grade_->addWidget(cabecalho_, 0, 0, 1, 2);
    grade_->addWidget(badge_, 1, 0, 1, 2, Qt::AlignLeft);
    grade_->addWidget(card_parametros_, 2, 0, 1, 2);
    grade_->addWidget(card_leitura_, 3, 0, 1, 2);
    grade_->addWidget(card_log_, 4, 0, 1, 2);
    grade_->addWidget(nota_rodape_, 5, 0, 1, 2);
    grade_->addWidget(botoes_rodape_, 6, 0, 1, 2, Qt::AlignRight);
    grade_->setRowStretch(7, 1);
  }
}

// ---- State shown ---------------------------------------------------------------------------

void DiagnosticoN1500App::preencher(const Json& dados) {
  // A key that is absent reads as empty text.
  const auto texto = [&](const char* chave) {
    return QString::fromStdString(dados.value(chave, std::string()));
  };
  const QString porta = texto("porta").trimmed();
  // A saved port that is not connected now is not selected; the choice already made by
  // atualizar_portas stays.
  if (!porta.isEmpty() && portas_.count(porta)) porta_->setCurrentText(porta);
  mostrar_na_lista(baud_, texto("baudrate").trimmed());
  mostrar_na_lista(paridade_, texto("paridade").trimmed().toUpper());
  mostrar_na_lista(casas_, texto("casas_decimais").trimmed());
  endereco_->setText(texto("endereco").trimmed());
  timeout_->setText(texto("timeout_s").trimmed());
}

CamposN1500 DiagnosticoN1500App::campos() const {
  // Filled by position, so the order must match the fields of CamposN1500. The address comes
  // before the decimals, unlike on the screen.
  return {porta_->currentText(), baud_->currentText(),  paridade_->currentText(),
          endereco_->text(),     casas_->currentText(), timeout_->text()};
}

// Green is for STATUS_ONLINE alone; every other text, including the wait for a first reading, is
// shown in red. status_ keeps the text without the dot.
void DiagnosticoN1500App::definir_status(const QString& texto) {
  status_ = texto;
  badge_->setText(QStringLiteral("●  %1").arg(texto));
  definir_cor_label(badge_, texto == STATUS_ONLINE ? COR_VERDE : COR_VERMELHO, COR_CARD);
}

void DiagnosticoN1500App::registrar(const QString& mensagem) {
  log_->appendPlainText(QStringLiteral("[%1] %2").arg(
      QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), mensagem));
  // appendPlainText follows the end only if the view was already there; this brings the newest
  // line into view even after the user scrolled up.
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

QStringList DiagnosticoN1500App::linhas_log() const {
  // A message with line breaks comes back as several entries, of which only the first carries the
  // time.
  return log_->toPlainText().split('\n', Qt::SkipEmptyParts);
}

void DiagnosticoN1500App::mostrar_leitura(const LeituraPV& l, int casas) {
  // A negative number of decimals is shown as zero decimals.
  valor_->setText(formatar_ponto(l.valor_tf, std::max(casas, 0)));
  // Both forms show the same 16 bits: a register holding 0xFFFF reads -1 as signed and 65535 as
  // uint16.
  bruto_->setText(QStringLiteral("Registrador 0000 · bruto signed: %1 · uint16: %2")
                      .arg(l.bruto_int16)
                      .arg(l.bruto_uint16));
}

// Results that involved no request leave the counters alone. ao_resultado calls this before its
// session checks, so the late answer of a stopped session is still counted.
void DiagnosticoN1500App::contar(const ResultadoTroca& r) {
  if (!r.pediu) return;
  contadores_.registrar(r.falha, r.ida_volta_s);
  linha_contadores_->setText(contadores_.texto());
}

// ---- Operations ----------------------------------------------------------------------------

void DiagnosticoN1500App::atualizar_portas(bool silencioso) {
  const std::vector<PortaSerialInfo> portas = ordenar_portas(listar_portas(dep_.listador));
  // The current choice has to be read before the list is cleared below, or a refresh would lose
  // it.
  const QString escolhida = porta_a_selecionar(portas, porta_->currentText());
  portas_.clear();
  QStringList nomes;
  for (const PortaSerialInfo& p : portas) {
    portas_[p.device] = p;
    nomes << p.device;
  }
  porta_->clear();
  porta_->addItems(nomes);
  // Index -1 leaves the list without a selection, so campos() then returns an empty port.
  porta_->setCurrentIndex(escolhida.isEmpty() ? -1 : int(nomes.indexOf(escolhida)));
  if (silencioso) return;
  for (const QString& linha : mensagens_portas(portas)) registrar(linha);
}

// Reports success or failure in the log only, without a dialog, because it also runs by itself
// after a test or a first reading.
bool DiagnosticoN1500App::salvar_dados(const Json& dados) {
  const bool ok = salvar_config_local(dados, caminho_config_);
  registrar(
      ok ? QStringLiteral("Parâmetros locais do Korva salvos em dados/comunicacao_n1500.json. "
                          "O N1500 físico não foi reprogramado.")
         : QStringLiteral("Não foi possível salvar os parâmetros locais."));
  return ok;
}

// Stores the fields as they are typed: they do not go through ler_campos here, and no port is
// opened.
bool DiagnosticoN1500App::salvar_parametros() { return salvar_dados(dados_dos_campos(campos())); }

void DiagnosticoN1500App::testar_conexao() {
  if (fechando_) return;
  // A test takes the place of a continuous reading. It is stopped before the fields are checked,
  // so it ends even when they turn out invalid.
  parar_leitura();
  const ConfigLida lida = ler_campos(campos());
  if (!lida.config) {
    definir_status(QStringLiteral("CONFIGURAÇÃO INVÁLIDA"));
    registrar(QStringLiteral("Configuração inválida: %1").arg(lida.erro));
    return;
  }
  const ConfigN1500& c = *lida.config;
  registrar(QStringLiteral("Testando %1 · %2 bps · paridade %3 · endereço %4...")
                .arg(c.porta)
                .arg(c.baudrate)
                .arg(c.paridade)
                .arg(c.endereco));
  // What a successful test saves is what was tested, even if a field changes meanwhile.
  dados_teste_ = dados_dos_campos(campos());
  // A count rather than a flag: with two tests under way, the first result brings it to 1 and the
  // button stays disabled until the second brings it to 0.
  ++testes_pendentes_;
  testar_->setEnabled(false);
  trocas_->testar(c);
}

void DiagnosticoN1500App::alternar_leitura() {
  // A session still opening counts as running, so a second click cancels it instead of opening
  // another.
  if (ativa_ || abrindo_)
    parar_leitura();
  else
    iniciar_leitura();
}

void DiagnosticoN1500App::iniciar_leitura() {
  if (fechando_) return;
  const ConfigLida lida = ler_campos(campos());
  if (!lida.config) {
    definir_status(QStringLiteral("CONFIGURAÇÃO INVÁLIDA"));
    registrar(QStringLiteral("Configuração inválida: %1").arg(lida.erro));
    return;
  }
  // Coming from alternar_leitura nothing is running at this point; a direct call replaces the
  // session in progress.
  parar_leitura();
  // Each session gets a new number and 0 means none. If session 3 is stopped and 4 started, a late
  // result of 3 no longer matches and is dropped.
  sessao_ = ++ultima_sessao_;
  abrindo_ = true;
  // Held until the first valid reading saves it, so what is stored is what was opened and not
  // later edits.
  dados_leitura_ = dados_dos_campos(campos());
  registrar(QStringLiteral("Abrindo leitura contínua em %1...").arg(lida.config->porta));
  trocas_->abrir(*lida.config, sessao_);
}

// Can be called at any time. The port is closed only if a session is open or opening, and the end
// is logged only if reading had really begun, which is why ativa_ is copied before it is cleared.
void DiagnosticoN1500App::parar_leitura() {
  proxima_leitura_.stop();
  const bool estava = ativa_;
  if (ativa_ || abrindo_) trocas_->fechar();
  ativa_ = false;
  abrindo_ = false;
  sessao_ = 0;
  leitura_->setText(QStringLiteral("INICIAR LEITURA"));
  if (estava) registrar(QStringLiteral("Leitura contínua encerrada."));
}

void DiagnosticoN1500App::ler_agora() {
  // Called by the timer and directly after an opening; a call that comes once reading has stopped
  // asks for nothing.
  if (!ativa_ || fechando_) return;
  trocas_->ler(sessao_);
}

// Results of every kind arrive here. A test result counts whatever the session, while openings and
// readings must belong to the current one.
void DiagnosticoN1500App::ao_resultado(const ResultadoTroca& r) {
  contar(r);
  if (fechando_) return;
  switch (r.tipo) {
    case ResultadoTroca::Tipo::Teste:
      testes_pendentes_ = std::max(0, testes_pendentes_ - 1);
      if (testes_pendentes_ == 0) testar_->setEnabled(true);
      if (r.ok) {
        definir_status(STATUS_ONLINE);
        // The decimals come from the configuration that was used, not from the list, which may
        // have changed since.
        if (r.leitura) mostrar_leitura(*r.leitura, r.config.casas_decimais);
        registrar(r.mensagem);
        salvar_dados(dados_teste_);
      } else {
        definir_status(QStringLiteral("SEM RESPOSTA"));
        registrar(r.mensagem);
      }
      return;
    case ResultadoTroca::Tipo::Abertura:
      if (!abrindo_ || r.sessao != sessao_) return;  // stopped meanwhile
      abrindo_ = false;
      if (!r.ok) {
        definir_status(QStringLiteral("SEM RESPOSTA"));
        registrar(r.mensagem.isEmpty() ? QStringLiteral("Falha ao conectar.") : r.mensagem);
        // ativa_ was never set and the button still offers to start, so clearing the session is
        // enough and parar_leitura is not needed.
        sessao_ = 0;
        return;
      }
      // A port that opens is not yet an indicator: ONLINE, and the port saved over the working
      // one, wait for its first valid reading.
      ativa_ = true;
      leu_nesta_sessao_ = false;
      leitura_->setText(QStringLiteral("PARAR LEITURA"));
      definir_status(QStringLiteral("AGUARDANDO LEITURA"));
      registrar(QStringLiteral("Leitura contínua iniciada em 5 Hz."));
      // ativa_ must be set by now, since ler_agora does nothing without it. The first request goes
      // out without waiting for the interval.
      ler_agora();
      return;
    case ResultadoTroca::Tipo::Leitura:
      if (!ativa_ || r.sessao != sessao_) return;  // a reading stopped since
      if (r.ok && r.leitura) {
        mostrar_leitura(*r.leitura, r.config.casas_decimais);
        definir_status(STATUS_ONLINE);
        // Saved once per session, at the first valid reading, instead of writing the file at every
        // reading.
        if (!leu_nesta_sessao_) {
          leu_nesta_sessao_ = true;
          salvar_dados(dados_leitura_);
        }
        // The pause starts when the answer arrives, so the period is the exchange plus the
        // interval: 30 ms and 100 ms give 130 ms. A negative interval counts as zero.
        proxima_leitura_.start(std::max(0, dep_.intervalo_leitura_ms));
        return;
      }
      // One failed reading ends the session without a retry. The badge tells an indicator that
      // stopped answering from one that never answered in this session.
      definir_status(leu_nesta_sessao_ ? QStringLiteral("COMUNICAÇÃO PERDIDA")
                                       : QStringLiteral("SEM RESPOSTA"));
      registrar(QStringLiteral("Falha durante leitura contínua: %1")
                    .arg(r.mensagem.isEmpty() ? QStringLiteral("Sem resposta.") : r.mensagem));
      parar_leitura();
      return;
  }
}

bool DiagnosticoN1500App::salvar_log() {
  // The time in the name, down to the second, keeps successive saves from being offered the same
  // file.
  const QString sugestao = QDir::home().filePath(
      QStringLiteral("diagnostico_n1500_%1.txt")
          .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
  const QString caminho =
      dep_.escolher_log ? dep_.escolher_log(this, sugestao) : escolher_log_padrao(this, sugestao);
  if (caminho.isEmpty()) return false;
  QString texto = log_->toPlainText();
  // toPlainText gives no line break after the last line, so the file gets one here.
  if (!texto.endsWith('\n')) texto += '\n';
  QString erro;
  if (!gravar_texto_atomico(caminho, texto, &erro)) {
    avisar(this, TITULO_SALVAR_LOG,
           QStringLiteral("Não foi possível salvar o log.\n\nErro: %1").arg(erro),
           TipoDialogo::Erro);
    return false;
  }
  // Logged after writing, so this line is not in the file just saved.
  registrar(QStringLiteral("Log salvo em %1.").arg(QDir::toNativeSeparators(caminho)));
  return true;
}

// parar_leitura comes first because it still needs trocas_. From then on fechando_ keeps tests,
// new sessions and readings from reaching the pointer released below, and makes a second call do
// nothing.
void DiagnosticoN1500App::fechar() {
  if (fechando_) return;
  parar_leitura();
  fechando_ = true;
  proxima_leitura_.stop();

  // The window goes at once; the worker finishes closing the port on its own and only then is
  // the closing hook told. The worker is not a child of the window, which is about to go: the
  // application holds it until then (and ends it with itself, at the latest).
  TrocasN1500* trocas = trocas_.release();
  // Results still on their way must not reach a widget that is about to be deleted.
  disconnect(trocas, nullptr, this, nullptr);
  trocas->setParent(QCoreApplication::instance());
  // Two events must happen, in either order: the window destroyed and the exchange object ended.
  // Both connections share this count, and the one that brings it from 1 to 0 does the final work.
  auto restantes = std::make_shared<int>(2);
  // The hook is copied because this object is gone by the time it runs. The QPointer turns null if
  // the application has already deleted the exchange object.
  auto um_a_menos = [restantes, aviso = ao_fechar_, trocas = QPointer<TrocasN1500>(trocas)] {
    if (--*restantes != 0) return;
    if (trocas) trocas->deleteLater();
    if (!aviso) return;
    try {
      aviso();
    } catch (...) {
      // A failing hook must not take the program down with the window.
    }
  };
  QWidget* janela = root_ ? root_ : this;
  QObject::connect(janela, &QObject::destroyed, QCoreApplication::instance(), um_a_menos);
  QObject::connect(trocas, &TrocasN1500::encerrado, trocas, um_a_menos);
  // Called only after both connections are made, so an end reported at once is still counted.
  trocas->encerrar();
  janela->hide();
  // fechar usually runs inside an event of this same window, such as a click or the close itself,
  // so deletion has to wait for the event loop.
  janela->deleteLater();
}

// ---- Events --------------------------------------------------------------------------------

void DiagnosticoN1500App::rolar(int unidades) {
  QScrollBar* barra = rolagem_->verticalScrollBar();
  // Positive units scroll down by 48 px each; the scroll bar itself stops at its ends.
  barra->setValue(barra->value() + unidades * barra->singleStep());
}

bool DiagnosticoN1500App::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == root_ && evento->type() == QEvent::Close) {
    if (!fechando_) {
      // Refusing the event stops Qt from hiding and deleting the window by its own route; fechar
      // takes it down and arranges for the port to be closed.
      evento->ignore();
      fechar();
    }
    return true;
  }
  // Escape closes it as it closes every other window of the program (it gets here when no
  // control used it: an open list closes itself first).
  if (alvo == root_ && evento->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(evento)->modifiers() == Qt::NoModifier) {
    fechar();
    return true;
  }
  if (evento->type() == QEvent::Wheel && (alvo == rolagem_->viewport() || alvo == porta_ ||
                                          alvo == baud_ || alvo == paridade_ || alvo == casas_)) {
    // The angle is positive when the wheel turns away from the user, hence the minus sign below:
    // 240 gives -2 units, which scrolls 96 px up.
    const int delta = static_cast<QWheelEvent*>(evento)->angleDelta().y();
    // Whole notches only, truncated toward zero: a touchpad's small steps add up to nothing.
    rolar(-delta / 120);
    return true;
  }
  // Not consumed: the viewport still gets its resize event after the columns are arranged.
  if (alvo == rolagem_->viewport() && evento->type() == QEvent::Resize)
    aplicar_layout(static_cast<QResizeEvent*>(evento)->size().width());
  return QWidget::eventFilter(alvo, evento);
}

void DiagnosticoN1500App::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  // Only the first showing goes to the top and focuses the port; later ones keep the user's place.
  if (!primeira_exibicao_) return;
  primeira_exibicao_ = false;
  rolagem_->verticalScrollBar()->setValue(0);
  porta_->setFocus();
}

// ---- Opening -------------------------------------------------------------------------------

namespace {

// Called before the window is shown, so it appears at once in its final size and place. referencia
// is null when the diagnosis runs alone.
void posicionar(QWidget* janela, QWidget* referencia) {
  const GeometriaJanela g =
      geometria_janela_ferramenta(area_util_da_janela(referencia), REGRA_DIAGNOSTICO);
  janela->setMinimumSize(g.largura_minima, g.altura_minima);
  janela->resize(g.largura, g.altura);
  janela->move(g.x, g.y);
}

}  // namespace

QWidget* abrir_janela(QWidget* pai, N1500HardwareService* servico,
                      DependenciasDiagnostico dependencias) {
  // The window owns the port while open: the service lets go of it first. A stop that gave up
  // waiting on a blocked request still ends the worker once the request returns, so a service
  // that was running is started again on closing either way (start() then waits for the old
  // worker to leave, or keeps it if it never saw the stop).
  const bool estava_rodando = servico && servico->worker_vivo();
  if (servico) servico->stop();
  QWidget* dono = pai ? pai->window() : nullptr;
  // The service belongs to the program's main window: once that is gone, so is the service.
  QWidget* raiz = dono;
  while (raiz && raiz->parentWidget()) raiz = raiz->parentWidget()->window();
  const QPointer<QWidget> raiz_viva(raiz);
  // Once the root is destroyed raiz_viva reads null, just as if there had never been one; this
  // flag tells the two cases apart.
  const bool com_raiz = raiz != nullptr;

  auto* janela = new QWidget(dono, Qt::Window);
  janela->setAttribute(Qt::WA_DeleteOnClose);
  janela->setWindowModality(Qt::ApplicationModal);
  auto ao_fechar = [servico, estava_rodando, raiz_viva, com_raiz] {
    // Without a root the service is started again; with one, only while that window lives, since
    // the service pointer is not to be used afterwards.
    if (estava_rodando && (!com_raiz || raiz_viva)) servico->start();
  };
  // Not kept: the constructor makes it a child of janela, which deletes it.
  new DiagnosticoN1500App(janela, ao_fechar, std::move(dependencias));
  if (dono) {
    const QPointer<QWidget> anterior(dono);
    // Runs once the window is really destroyed, which may come before or after the port is closed,
    // and brings the owner back to the front.
    QObject::connect(janela, &QObject::destroyed, dono, [anterior] {
      if (!anterior) return;
      anterior->raise();
      anterior->activateWindow();
    });
  }
  posicionar(janela, dono);
  janela->show();
  janela->raise();
  janela->activateWindow();
  return janela;
}

int executar_diagnostico_sozinho() {
  const bool fechar_ultima = QApplication::quitOnLastWindowClosed();
  // The loop runs until the port is closed, not until the window is gone.
  QApplication::setQuitOnLastWindowClosed(false);
  auto* janela = new QWidget(nullptr, Qt::Window);
  janela->setAttribute(Qt::WA_DeleteOnClose);
  // fechar calls this hook only when the window is destroyed and the exchange object has ended, so
  // exec below returns after both.
  new DiagnosticoN1500App(janela, [] { QCoreApplication::quit(); });
  posicionar(janela, nullptr);
  janela->show();
  const int codigo = QApplication::exec();
  // The setting belongs to the whole application, so the caller gets back the value it had.
  QApplication::setQuitOnLastWindowClosed(fechar_ultima);
  return codigo;
}

}  // namespace korva::diagnostico_n1500
