/*
 * Builds a modal dialog for signing in to and out of the cloud service, and runs both operations
 * off the UI thread. The constructor lays out two panels, sign-in and account, and atualizar()
 * picks one from a snapshot of the service's status. entrar() and sair() each hand a closure to
 * executar_background(), which runs it on a detached thread and posts the outcome to the
 * application's event loop. There concluir_acesso() refreshes the window if it still exists, and
 * the caller's hooks then run on success. The service is held by reference, so it must outlive the
 * window and each running thread.
 */
#include "cloud/cloud_conta.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <thread>

#include "platform/plataforma.h"
#include "settings/perfil_equipamento.h"
#include "widgets/botao_arredondado.h"
#include "widgets/geometria_janela.h"

namespace korva::cloud_conta {

namespace {

// The window's own colours.
constexpr const char* FUNDO = "#0B0D10";
constexpr const char* CARD = "#171C22";
constexpr const char* SECUNDARIO = "#1D232B";
constexpr const char* ENTRADA = "#0F1318";
constexpr const char* BORDA = "#343C46";
constexpr const char* AMARELO = "#F2C300";
constexpr const char* AMARELO_HOVER = "#FFD21A";
constexpr const char* TEXTO = "#F4F5F7";
constexpr const char* TEXTO_2 = "#9BA4AE";
constexpr const char* VERDE = "#28C76F";
constexpr const char* VERMELHO = "#EA5455";

constexpr const char* NOTA =
    "O monitoramento remoto e a sincronizacao sao independentes da leitura da prensa. Se a "
    "internet cair, o KDX Korva continua funcionando e envia os resultados depois.";

// Shared by all windows of the process: raised on the UI thread and lowered on the worker, hence
// atomic.
std::atomic<int> operacoes{0};

// Plain text is forced because some labels show e-mails and error messages; with Qt's automatic
// detection, a text holding tags could be rendered as markup.
QLabel* rotulo(QWidget* pai, const QString& texto, int pontos, bool negrito, const char* cor) {
  auto* l = new QLabel(texto, pai);
  l->setTextFormat(Qt::PlainText);
  l->setFont(QFont(QStringLiteral("Arial"), pontos, negrito ? QFont::Bold : QFont::Normal));
  l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cor));
  return l;
}

// The rule is tied to the object name because QLabel derives from QFrame: a bare QFrame selector
// would draw the border round each label inside the card too.
QFrame* cartao(QWidget* pai) {
  auto* c = new QFrame(pai);
  c->setObjectName(QStringLiteral("cartao"));
  c->setStyleSheet(
      QStringLiteral("QFrame#cartao { background: %1; border: 1px solid %2; border-radius: 6px; }")
          .arg(CARD, BORDA));
  return c;
}

BotaoArredondado* botao(QWidget* pai, const QString& texto, bool primario,
                        std::function<void()> comando) {
  auto* b = new BotaoArredondado(texto, pai, std::move(comando));
  b->setBg(QColor(primario ? AMARELO : SECUNDARIO));
  b->setFg(QColor(primario ? FUNDO : TEXTO));
  b->setActiveBackground(QColor(primario ? AMARELO_HOVER : BORDA));
  b->setActiveForeground(QColor(primario ? FUNDO : TEXTO));
  b->setDisabledForeground(QColor(TEXTO_2));
  b->setRadius(9);
  b->setPadx(15);
  b->setPady(9);
  b->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
  b->setLarguraCaracteres(20);
  b->setCursorHabilitado(Qt::PointingHandCursor);
  return b;
}

// Adds the caption and then the input to the layout, so calls must follow the order on screen. The
// caller gets the input back to keep.
QLineEdit* campo(QWidget* pai, QVBoxLayout* v, const QString& titulo) {
  v->addWidget(rotulo(pai, titulo.toUpper(), 8, true, TEXTO_2));
  auto* e = new QLineEdit(pai);
  e->setFont(QFont(QStringLiteral("Arial"), 10));
  e->setMinimumHeight(34);
  e->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                  "padding: 4px 8px; selection-background-color: %4; "
                                  "selection-color: %5; }"
                                  "QLineEdit:focus { border: 1px solid %4; }")
                       .arg(ENTRADA, TEXTO, BORDA, AMARELO, FUNDO));
  v->addWidget(e);
  return e;
}

QString ou_traco(const std::string& s) {
  return s.empty() ? QStringLiteral("-") : QString::fromStdString(s);
}

}  // namespace

// Falls to 0 when the last worker has posted its completion, which may not have run yet: the event
// loop still has to turn before the hooks are called.
int operacoes_no_processo() { return operacoes.load(); }

// The labels, buttons and both panels must exist before the closing atualizar(), which writes to
// them. The order in which panels are added fixes their indices: 0 is sign-in, 1 is account, and
// atualizar() and the focus timer rely on those numbers.
JanelaConta::JanelaConta(QWidget* pai, KorvaCloudService& servico,
                         std::optional<Json> perfil_equipamento, Ganchos ganchos)
    : QDialog(pai),
      servico_(servico),
      perfil_(std::move(perfil_equipamento)),
      ganchos_(std::move(ganchos)) {
  setWindowTitle(QString::fromUtf8(TITULO));
  setWindowModality(Qt::ApplicationModal);
  // Closing destroys the window, even with an operation under way, so nothing that runs later may
  // assume it is still there.
  setAttribute(Qt::WA_DeleteOnClose);
  setStyleSheet(QStringLiteral("QDialog { background: %1; }").arg(FUNDO));

  auto* externo = new QVBoxLayout(this);
  externo->setContentsMargins(0, 0, 0, 0);
  // The content scrolls, so the window fits the smallest monitor.
  auto* rolagem = new QScrollArea(this);
  // Lets the body follow the viewport's width, which the centring and the word-wrapped labels
  // below depend on.
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setStyleSheet(QStringLiteral("QScrollArea { background: %1; }").arg(FUNDO));
  externo->addWidget(rolagem);
  auto* corpo = new QWidget;
  corpo->setObjectName(QStringLiteral("corpo"));
  corpo->setStyleSheet(QStringLiteral("QWidget#corpo { background: %1; }").arg(FUNDO));
  rolagem->setWidget(corpo);
  // A maximised window keeps the column at the window's own width, centred.
  auto* centro = new QHBoxLayout(corpo);
  centro->setContentsMargins(0, 0, 0, 0);
  auto* coluna = new QWidget(corpo);
  // In a viewport 1920 wide, the column stops at 820 and the layout leaves 550 on each side.
  coluna->setMaximumWidth(820);
  centro->addWidget(coluna);
  auto* v = new QVBoxLayout(coluna);
  v->setContentsMargins(28, 22, 28, 22);
  v->setSpacing(12);

  v->addWidget(rotulo(coluna, QStringLiteral("KDX KORVA CLOUD"), 20, true, TEXTO));
  auto* sub =
      rotulo(coluna, QStringLiteral("Acompanhe seu laboratorio com seguranca, de onde estiver."), 9,
             false, TEXTO_2);
  sub->setWordWrap(true);
  v->addWidget(sub);

  auto* faixa = cartao(coluna);
  auto* hf = new QHBoxLayout(faixa);
  hf->setContentsMargins(14, 10, 14, 10);
  status_ = rotulo(faixa, {}, 9, true, AMARELO);
  status_->setWordWrap(true);
  hf->addWidget(status_);
  v->addWidget(faixa);

  auto* conteudo = cartao(coluna);
  auto* hc = new QVBoxLayout(conteudo);
  hc->setContentsMargins(22, 18, 22, 18);
  paineis_ = new QStackedWidget(conteudo);
  paineis_->setStyleSheet(QStringLiteral("QStackedWidget { background: transparent; }"));
  hc->addWidget(paineis_);
  v->addWidget(conteudo);
  v->addStretch(1);

  // Sign-in.
  auto* login = new QWidget(paineis_);
  auto* vl = new QVBoxLayout(login);
  vl->setContentsMargins(0, 0, 0, 0);
  vl->setSpacing(6);
  vl->addWidget(rotulo(login, QStringLiteral("ENTRAR COM UMA CONTA EXISTENTE"), 12, true, TEXTO));
  vl->addSpacing(6);
  email_ = campo(login, vl, QStringLiteral("E-mail"));
  email_->setText(QString::fromStdString(servico_.config().value("user_email", std::string())));
  vl->addSpacing(4);
  senha_ = campo(login, vl, QStringLiteral("Senha"));
  senha_->setEchoMode(QLineEdit::Password);
  // The field stays enabled during an operation, unlike the button, so Return can still arrive
  // then; the ocupada_ test in entrar() turns it away.
  connect(senha_, &QLineEdit::returnPressed, this, [this] { entrar(); });
  auto* ajuda = rotulo(
      login, QStringLiteral("Use a mesma conta para entrar no portal pelo celular ou computador."),
      8, false, TEXTO_2);
  ajuda->setWordWrap(true);
  vl->addWidget(ajuda);
  vl->addSpacing(8);
  entrar_ = botao(login, QStringLiteral("ENTRAR"), true, [this] { entrar(); });
  vl->addWidget(entrar_, 0, Qt::AlignLeft);
  vl->addStretch(1);
  paineis_->addWidget(login);

  // Account.
  auto* contap = new QWidget(paineis_);
  auto* va = new QVBoxLayout(contap);
  va->setContentsMargins(0, 0, 0, 0);
  va->setSpacing(12);
  conta_ = rotulo(contap, {}, 11, false, TEXTO);
  conta_->setWordWrap(true);
  conta_->setMaximumWidth(650);
  conta_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  va->addWidget(conta_);
  auto* nota = rotulo(contap, QString::fromUtf8(NOTA), 9, false, TEXTO_2);
  nota->setWordWrap(true);
  nota->setMaximumWidth(650);
  va->addWidget(nota);
  sair_ = botao(contap, QStringLiteral("DESCONECTAR"), false, [this] { sair(); });
  va->addWidget(sair_, 0, Qt::AlignLeft);
  va->addStretch(1);
  paineis_->addWidget(contap);

  setTabOrder(email_, senha_);
  setTabOrder(senha_, entrar_);
  aplicar_geometria_segura(this, pai, 820, 690, 690, 590);
  atualizar();
  // Waits until the caller has had time to show the window. With this as context, the timer is
  // dropped if the window is destroyed first; the panel is tested when it fires, so a hidden
  // e-mail field is never focused.
  QTimer::singleShot(80, this, [this] {
    if (painel() == 0) email_->setFocus(Qt::OtherFocusReason);
  });
}

int JanelaConta::painel() const { return paineis_->currentIndex(); }

// Setting a style sheet replaces the previous one, so the transparent background has to be
// repeated along with the new colour.
void JanelaConta::mostrar_status(const QString& texto, const char* cor) {
  status_->setText(texto);
  status_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cor));
}

// Takes a single snapshot, so the banner, the account text and the chosen panel all describe the
// same moment. Signed in without an e-mail, the banner reads "conta ativa" and the account text
// shows "-".
void JanelaConta::atualizar() {
  const StatusCloud s = servico_.snapshot_status();
  if (s.authenticated) {
    const QString email = QString::fromStdString(s.user_email);
    mostrar_status(QStringLiteral("CONECTADO · %1")
                       .arg(email.isEmpty() ? QStringLiteral("conta ativa") : email),
                   VERDE);
    conta_->setText(QStringLiteral("Este computador esta vinculado ao KDX Korva Cloud.\n\n"
                                   "Usuario: %1\nLaboratorio: %2\nEventos aguardando envio: %3")
                        .arg(ou_traco(s.user_email), ou_traco(s.lab_id))
                        .arg(s.pending_events));
    paineis_->setCurrentIndex(1);
  } else {
    mostrar_status(QString::fromUtf8(MSG_NAO_CONECTADO), AMARELO);
    paineis_->setCurrentIndex(0);
  }
}

// True means that the attempt was started, not that it succeeded; the result arrives later in
// concluir_acesso(). The e-mail is trimmed, the password is not, since spaces may belong to it: "
// a@b " is sent as "a@b", while a password of one space passes the check.
bool JanelaConta::entrar() {
  if (ocupada_) return false;
  const QString email = email_->text().trimmed();
  const QString senha = senha_->text();
  if (!email.contains(QLatin1Char('@')) || senha.isEmpty()) {
    mostrar_status(QString::fromUtf8(MSG_DADOS_INVALIDOS), VERMELHO);
    return false;
  }
  // Without an equipment profile the serial number goes as an empty string and the sign-in still
  // proceeds.
  const std::string serie =
      perfil_ ? texto_perfil(*perfil_, "numero_serie").trimmed().toStdString() : std::string();
  KorvaCloudService* s = &servico_;
  // The closure carries copies of the texts and a pointer to the service, never the window or its
  // widgets, because it runs on another thread and may outlast them.
  executar_background([s, e = email.toStdString(), p = senha.toStdString(),
                       serie] { return s->entrar(e, p, serie); },
                      true);
  return true;
}

// The snapshot taken after signing out serves as the result: a filled status is what marks
// success. Passing false keeps ao_entrar from being called.
void JanelaConta::sair() {
  KorvaCloudService* s = &servico_;
  executar_background(
      [s] {
        s->sair();
        return s->snapshot_status();
      },
      false);
}

// Must be called on the UI thread, since it touches widgets and ocupada_. One operation at a time
// per window: a second call returns without queuing anything.
void JanelaConta::executar_background(std::function<StatusCloud()> operacao, bool de_entrada) {
  if (ocupada_) return;
  ocupada_ = true;
  entrar_->setEnabled(false);
  sair_->setEnabled(false);
  mostrar_status(QString::fromUtf8(MSG_CONECTANDO), AMARELO);

  // The completion holds what it needs itself: the window may be gone when it runs, and the
  // result of a sign-in must still reach the shell.
  auto concluir = [janela = QPointer<JanelaConta>(this), ganchos = ganchos_,
                   de_entrada](const Saida& saida) {
    // The window is refreshed before the hooks run. On failure it shows the error and neither hook
    // is called; on success ao_mudar comes first, then ao_entrar if this was a sign-in.
    if (janela) janela->concluir_acesso(saida);
    if (!saida.status) return;
    if (ganchos.ao_mudar) ganchos.ao_mudar();
    if (de_entrada && ganchos.ao_entrar) ganchos.ao_entrar(*saida.status);
  };
  // Counted before the thread starts, so the total cannot read 0 while a worker is about to run.
  ++operacoes;
  std::thread([operacao = std::move(operacao), concluir = std::move(concluir)]() mutable {
    plataforma::nomear_thread("KDX-Cloud-Conta");
    Saida saida;
    // An exception that left the thread's function would end the whole process, so each one
    // becomes a text in saida.erro, with status left empty.
    try {
      saida.status = operacao();
    } catch (const std::exception& e) {
      saida.erro = QString::fromUtf8(e.what());
    } catch (...) {
      saida.erro = QStringLiteral("Falha inesperada ao falar com o Korva Cloud.");
    }
    // The application lives as long as the event loop that runs this; the window may not.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [concluir = std::move(concluir), saida = std::move(saida)] { concluir(saida); },
        Qt::QueuedConnection);
    // Lowered after the post, so a count of 0 guarantees that the completion is already in the
    // event queue.
    --operacoes;
  }).detach();
}

// Runs on the UI thread through the queued completion. The buttons come back before the outcome is
// examined, so a failed attempt can be repeated at once.
void JanelaConta::concluir_acesso(const Saida& saida) {
  ocupada_ = false;
  entrar_->setEnabled(true);
  sair_->setEnabled(true);
  if (!saida.status) {
    mostrar_status(saida.erro, VERMELHO);  // the typed values stay
    return;
  }
  // The password is dropped once the operation succeeds; atualizar() then switches to the panel
  // that matches the new state.
  senha_->clear();
  atualizar();
}

// Returns at once, without waiting for the window to close. The window deletes itself on closing,
// so the caller must not delete it afterwards or keep the bare pointer beyond that.
JanelaConta* abrir_janela(QWidget* pai, KorvaCloudService& servico,
                          std::optional<Json> perfil_equipamento, Ganchos ganchos) {
  auto* j = new JanelaConta(pai, servico, std::move(perfil_equipamento), std::move(ganchos));
  j->show();
  j->raise();
  j->activateWindow();
  return j;
}

}  // namespace korva::cloud_conta
