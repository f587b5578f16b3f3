#include "screens/acesso_admin.h"

#include <QCheckBox>
#include <QClipboard>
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
#include <vector>

#include "base/paleta.h"
#include "settings/admin_seguranca.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/estilos.h"
#include "widgets/rotulos.h"

namespace korva {

namespace acesso_admin {

namespace seg = admin_seguranca;

namespace {

const QString TITULO_ACESSO = QStringLiteral("Acesso administrativo");
const QString TITULO_RECUPERACAO = QStringLiteral("Recuperação de senha");

ExecutorDialogoAdmin& executor() {
  static ExecutorDialogoAdmin e;
  return e;
}

ApresentadorAcesso& apresentador() {
  static ApresentadorAcesso a;
  return a;
}

QString texto_erro(const std::exception& e) {
  if (const auto* s = dynamic_cast<const seg::SegurancaErro*>(&e)) return s->mensagem();
  return QString::fromUtf8(e.what());
}

// A failed check reads as the operator's mistake unless the file itself went bad meanwhile.
QString motivo_recusa(const QString& padrao) {
  const seg::SituacaoArquivo s = seg::situacao_arquivo();
  return s.estado == seg::EstadoArquivo::Danificado ? s.mensagem : padrao;
}

// The hash takes a noticeable fraction of a second: the pointer says so meanwhile.
struct Ocupado {
  Ocupado() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~Ocupado() { QGuiApplication::restoreOverrideCursor(); }
  Ocupado(const Ocupado&) = delete;
  Ocupado& operator=(const Ocupado&) = delete;
};

bool verificar(bool (*funcao)(const QString&), const QString& texto) {
  try {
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

}  // namespace

QRect geometria_dialogo(QSize minimo, QSize pedido, std::optional<QRect> pai,
                        std::optional<QRect> tela) {
  if (!tela || !tela->isValid() || (pai && !pai->isValid())) {
    const QPoint centro =
        pai && pai->isValid() ? pai->center() : (tela ? tela->center() : QPoint());
    QRect r(QPoint(), minimo);
    if (pai || tela) r.moveCenter(centro);
    return r;
  }
  int w = std::max(minimo.width(), pedido.width() + 24);
  int h = std::max(minimo.height(), pedido.height() + 24);
  w = std::min(w, std::max(480, tela->width() - 80));
  h = std::min(h, std::max(360, tela->height() - 100));
  const QRect base = pai ? *pai : *tela;
  int x = base.left() + std::max(0, (base.width() - w) / 2);
  int y = base.top() + std::max(0, (base.height() - h) / 2);
  // Clamped from the top left: a dialog larger than the screen keeps its title bar in reach.
  x = std::max(tela->left() + 10, std::min(x, tela->left() + tela->width() - w - 10));
  y = std::max(tela->top() + 10, std::min(y, tela->top() + tela->height() - h - 40));
  return {x, y, w, h};
}

void definir_executor_dialogos(ExecutorDialogoAdmin e) { executor() = std::move(e); }

int executar(QDialog& dialogo) {
  if (executor()) return executor()(dialogo);
  return dialogo.exec();
}

void definir_apresentador_acesso(ApresentadorAcesso a) { apresentador() = std::move(a); }

// ---- the common frame -------------------------------------------------------------------------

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
  BotaoArredondado* b =
      botao_korva(card_, texto, std::move(comando), primario, std::max(12, int(texto.size()) + 4));
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

void DialogoAdmin::encadear_campos(std::initializer_list<QLineEdit*> campos,
                                   std::function<void()> confirmar) {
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
  const QRect r = geometria_dialogo(minimo_, pagina_->sizeHint(), pai, tela);
  setFixedSize(r.size());
  move(r.topLeft());
}

// ---- creation ---------------------------------------------------------------------------------

DialogoCriarSenha::DialogoCriarSenha(QWidget* pai)
    : DialogoAdmin(pai, QStringLiteral("Criar acesso administrativo"),
                   QStringLiteral("ACESSO ADMINISTRATIVO"),
                   QStringLiteral("Crie a senha do administrador"),
                   QStringLiteral("Esta senha será exigida antes de abrir as Configurações do "
                                  "Equipamento. Ela é armazenada no computador apenas como hash "
                                  "criptográfico."),
                   MINIMO_CRIACAO) {
  senha_ = adicionar_campo(QStringLiteral("NOVA SENHA"));
  confirmacao_ = adicionar_campo(QStringLiteral("CONFIRMAR SENHA"));
  mostrar_ = adicionar_caixa(QStringLiteral("Mostrar senha"));
  connect(mostrar_, &QCheckBox::toggled, this, [this](bool claro) {
    mostrar_em_claro({senha_, confirmacao_}, claro);
  });
  adicionar_status(QStringLiteral("Mínimo de %1 caracteres.").arg(seg::MINIMO_SENHA),
                   COR_TEXTO_SECUNDARIO);
  QHBoxLayout* linha = adicionar_linha_botoes();
  cancelar_ = botao(QStringLiteral("CANCELAR"), [this] { reject(); });
  criar_ = botao(
      QStringLiteral("CRIAR SENHA"), [this] { confirmar(); }, true);
  linha->addStretch(1);
  linha->addWidget(cancelar_);
  linha->addWidget(criar_);
  encadear_campos({senha_, confirmacao_}, [this] { confirmar(); });
  senha_->setFocus(Qt::OtherFocusReason);
  posicionar();
}

void DialogoCriarSenha::confirmar() {
  const QString senha = senha_->text();
  const auto [ok, mensagem] = seg::validar_nova_senha(senha);
  if (!ok) return recusar(mensagem, senha_);
  if (senha != confirmacao_->text())
    return recusar(QStringLiteral("As senhas não coincidem."), confirmacao_);
  try {
    const Ocupado o;
    codigo_ = seg::criar_senha_com_recuperacao(senha);
  } catch (const std::exception& e) {
    mostrar_status(QStringLiteral("Não foi possível salvar: %1").arg(texto_erro(e)), COR_VERMELHO);
    return;
  }
  accept();
}

// ---- authentication ---------------------------------------------------------------------------

DialogoAutenticacao::DialogoAutenticacao(QWidget* pai, const QString& titulo,
                                         const QString& descricao)
    : DialogoAdmin(pai, QStringLiteral("Acesso administrativo"), QStringLiteral("ÁREA RESTRITA"),
                   titulo, descricao, MINIMO_AUTENTICACAO) {
  senha_ = adicionar_campo(QStringLiteral("SENHA DO ADMINISTRADOR"));

  auto* opcoes = new QHBoxLayout;
  opcoes->setSpacing(10);
  mostrar_ = adicionar_caixa(QStringLiteral("Mostrar senha"), card());
  connect(mostrar_, &QCheckBox::toggled, this,
          [this](bool claro) { mostrar_em_claro({senha_}, claro); });
  // A link-like button: yellow text straight on the card.
  esqueci_ = new BotaoArredondado(QStringLiteral("ESQUECI MINHA SENHA"), card(),
                                  [this] { abrir_recuperacao(); });
  esqueci_->setFont(fonte(9, true));
  esqueci_->setBg(QColor(COR_CARD_PERFIL));
  esqueci_->setFg(QColor(COR_AMARELO));
  esqueci_->setActiveBackground(QColor(COR_SUPERFICIE_PERFIL));
  esqueci_->setActiveForeground(QColor(COR_AMARELO_HOVER));
  esqueci_->setPadx(6);
  esqueci_->setPady(4);
  esqueci_->setFocusPolicy(Qt::StrongFocus);
  opcoes->addWidget(mostrar_);
  opcoes->addStretch(1);
  opcoes->addWidget(esqueci_);
  corpo()->addSpacing(4);
  corpo()->addLayout(opcoes);

  adicionar_status(QString(), COR_VERMELHO);
  QHBoxLayout* linha = adicionar_linha_botoes();
  alterar_ = botao(QStringLiteral("ALTERAR SENHA"), [this] { abrir_alteracao(); });
  cancelar_ = botao(QStringLiteral("CANCELAR"), [this] { reject(); });
  entrar_ = botao(
      QStringLiteral("ENTRAR"), [this] { entrar(); }, true);
  linha->addWidget(alterar_);
  linha->addStretch(1);
  linha->addWidget(cancelar_);
  linha->addWidget(entrar_);
  connect(senha_, &QLineEdit::returnPressed, this, [this] { entrar(); });
  senha_->setFocus(Qt::OtherFocusReason);
  posicionar();
}

void DialogoAutenticacao::entrar() {
  if (!verificar(&seg::verificar_senha, senha_->text())) {
    senha_->clear();
    return recusar(motivo_recusa(QStringLiteral("Senha incorreta. Acesso negado.")), senha_);
  }
  // An installation from before recovery codes gets one on its first entry. Access does not
  // depend on it: a failure here is left for the next entry.
  if (!seg::recuperacao_configurada()) {
    try {
      const Ocupado o;
      codigo_ = seg::gerar_codigo_recuperacao();
    } catch (const std::exception&) {
      codigo_.clear();
    }
  }
  accept();
}

void DialogoAutenticacao::abrir_alteracao() {
  acesso_admin::alterar_senha(this);
  senha_->clear();
  senha_->setFocus(Qt::OtherFocusReason);
}

void DialogoAutenticacao::abrir_recuperacao() {
  if (recuperar_senha(this)) {
    senha_->clear();
    mostrar_status(QStringLiteral("Senha redefinida. Entre com a nova senha."), COR_VERDE);
  }
  senha_->setFocus(Qt::OtherFocusReason);
}

// ---- change -----------------------------------------------------------------------------------

DialogoAlterarSenha::DialogoAlterarSenha(QWidget* pai)
    : DialogoAdmin(pai, QStringLiteral("Alterar senha administrativa"),
                   QStringLiteral("ALTERAR SENHA ADMINISTRATIVA"),
                   QStringLiteral("Confirme a senha atual"), QString(), MINIMO_ALTERACAO) {
  rotulo_nota()->hide();
  atual_ = adicionar_campo(QStringLiteral("SENHA ATUAL"));
  nova_ = adicionar_campo(QStringLiteral("NOVA SENHA"));
  confirmacao_ = adicionar_campo(QStringLiteral("CONFIRMAR NOVA SENHA"));
  mostrar_ = adicionar_caixa(QStringLiteral("Mostrar senhas"));
  connect(mostrar_, &QCheckBox::toggled, this, [this](bool claro) {
    mostrar_em_claro({atual_, nova_, confirmacao_}, claro);
  });
  adicionar_status(QString(), COR_VERMELHO);
  QHBoxLayout* linha = adicionar_linha_botoes();
  cancelar_ = botao(QStringLiteral("CANCELAR"), [this] { reject(); });
  alterar_ = botao(
      QStringLiteral("ALTERAR SENHA"), [this] { confirmar(); }, true);
  linha->addStretch(1);
  linha->addWidget(cancelar_);
  linha->addWidget(alterar_);
  encadear_campos({atual_, nova_, confirmacao_}, [this] { confirmar(); });
  atual_->setFocus(Qt::OtherFocusReason);
  posicionar();
}

void DialogoAlterarSenha::confirmar() {
  if (!verificar(&seg::verificar_senha, atual_->text()))
    return recusar(motivo_recusa(QStringLiteral("Senha atual incorreta.")), atual_);
  const QString nova = nova_->text();
  const auto [ok, mensagem] = seg::validar_nova_senha(nova);
  if (!ok) return recusar(mensagem, nova_);
  if (nova != confirmacao_->text())
    return recusar(QStringLiteral("As novas senhas não coincidem."), confirmacao_);
  try {
    const Ocupado o;
    seg::alterar_senha(atual_->text(), nova);
  } catch (const std::exception& e) {
    mostrar_status(QStringLiteral("Não foi possível alterar: %1").arg(texto_erro(e)), COR_VERMELHO);
    return;
  }
  avisar(this, TITULO_ACESSO, QStringLiteral("Senha administrativa alterada com sucesso."),
         TipoDialogo::Informacao);
  accept();
}

// ---- recovery ---------------------------------------------------------------------------------

DialogoRecuperarSenha::DialogoRecuperarSenha(QWidget* pai)
    : DialogoAdmin(pai, QStringLiteral("Recuperar senha administrativa"),
                   QStringLiteral("RECUPERAÇÃO DE ACESSO"),
                   QStringLiteral("Redefinir senha administrativa"),
                   QStringLiteral("Digite o código de recuperação fornecido pelo Korva e defina "
                                  "uma nova senha. Após o reset, o código atual será invalidado e "
                                  "um novo código será gerado."),
                   MINIMO_RECUPERACAO) {
  codigo_ = adicionar_campo(QStringLiteral("CÓDIGO DE RECUPERAÇÃO"), true);
  codigo_->setFont(fonte_codigo(12));
  nova_ = adicionar_campo(QStringLiteral("NOVA SENHA"));
  confirmacao_ = adicionar_campo(QStringLiteral("CONFIRMAR NOVA SENHA"));
  mostrar_ = adicionar_caixa(QStringLiteral("Mostrar nova senha"));
  connect(mostrar_, &QCheckBox::toggled, this, [this](bool claro) {
    mostrar_em_claro({nova_, confirmacao_}, claro);
  });
  adicionar_status(QString(), COR_VERMELHO);
  QHBoxLayout* linha = adicionar_linha_botoes();
  cancelar_ = botao(QStringLiteral("CANCELAR"), [this] { reject(); });
  redefinir_ = botao(
      QStringLiteral("REDEFINIR SENHA"), [this] { confirmar(); }, true);
  linha->addStretch(1);
  linha->addWidget(cancelar_);
  linha->addWidget(redefinir_);
  encadear_campos({codigo_, nova_, confirmacao_}, [this] { confirmar(); });
  codigo_->setFocus(Qt::OtherFocusReason);
  posicionar();
}

void DialogoRecuperarSenha::confirmar() {
  const QString codigo = codigo_->text();
  if (!verificar(&seg::verificar_codigo_recuperacao, codigo))
    return recusar(motivo_recusa(QStringLiteral("Código de recuperação inválido.")), codigo_);
  const QString nova = nova_->text();
  const auto [ok, mensagem] = seg::validar_nova_senha(nova);
  if (!ok) return recusar(mensagem, nova_);
  if (nova != confirmacao_->text())
    return recusar(QStringLiteral("As novas senhas não coincidem."), confirmacao_);
  try {
    const Ocupado o;
    novo_codigo_ = seg::redefinir_senha_com_recuperacao(codigo, nova);
  } catch (const std::exception& e) {
    mostrar_status(texto_erro(e), COR_VERMELHO);
    return;
  }
  accept();
}

// ---- showing a recovery code ------------------------------------------------------------------

DialogoCodigoRecuperacao::DialogoCodigoRecuperacao(QWidget* pai, const QString& titulo,
                                                   const QString& codigo)
    : DialogoAdmin(pai, titulo, QStringLiteral("RECUPERAÇÃO DE ACESSO"),
                   QStringLiteral("Guarde este código em local seguro"),
                   QStringLiteral("Ele permite criar uma nova senha caso a senha administrativa "
                                  "seja esquecida. O Korva não armazena o código em texto: apenas "
                                  "um hash. Por segurança, este código não poderá ser exibido "
                                  "novamente."),
                   MINIMO_CODIGO) {
  corpo()->addSpacing(4);
  codigo_ = new QLineEdit(codigo, card());
  codigo_->setReadOnly(true);
  codigo_->setAlignment(Qt::AlignCenter);
  codigo_->setStyleSheet(estilo_campo());
  codigo_->setFont(fonte_codigo(18));
  codigo_->setMinimumHeight(52);
  codigo_->setAccessibleName(QStringLiteral("Código de recuperação"));
  corpo()->addWidget(codigo_);
  adicionar_status(QString(), COR_VERDE);
  QHBoxLayout* linha = adicionar_linha_botoes();
  copiar_ = botao(QStringLiteral("COPIAR CÓDIGO"), [this] { copiar(); });
  entendi_ = botao(
      QStringLiteral("ENTENDI E GUARDEI"), [this] { accept(); }, true);
  linha->addStretch(1);
  linha->addWidget(copiar_);
  linha->addWidget(entendi_);
  // The code selected and focused: Ctrl+C copies it too.
  codigo_->setFocus(Qt::OtherFocusReason);
  codigo_->selectAll();
  posicionar();
}

void DialogoCodigoRecuperacao::copiar() {
  QClipboard* area = QGuiApplication::clipboard();
  if (area) area->setText(codigo_->text());
  if (area && area->text() == codigo_->text())
    mostrar_status(QStringLiteral("Código copiado para a área de transferência."), COR_VERDE);
  else
    mostrar_status(QStringLiteral("Não foi possível copiar automaticamente."), COR_VERMELHO);
}

// ---- the flow ---------------------------------------------------------------------------------

std::optional<QString> criar_senha(QWidget* pai) {
  DialogoCriarSenha d(pai);
  if (executar(d) != QDialog::Accepted || d.codigo().isEmpty()) return std::nullopt;
  mostrar_codigo_recuperacao(pai, QStringLiteral("Código de recuperação"), d.codigo());
  return d.codigo();
}

bool alterar_senha(QWidget* pai) {
  DialogoAlterarSenha d(pai);
  return executar(d) == QDialog::Accepted;
}

bool recuperar_senha(QWidget* pai) {
  if (!seg::recuperacao_configurada()) {
    avisar(pai, TITULO_RECUPERACAO,
           QStringLiteral("Esta instalação ainda não possui código de recuperação.\n\nEntre uma "
                          "vez com a senha atual para o Korva gerar o código de recuperação "
                          "automaticamente. Se a senha atual também foi esquecida, será "
                          "necessário suporte administrativo da KDX."),
           TipoDialogo::Aviso);
    return false;
  }
  DialogoRecuperarSenha d(pai);
  if (executar(d) != QDialog::Accepted) return false;
  avisar(pai, TITULO_RECUPERACAO, QStringLiteral("Senha administrativa redefinida com sucesso."),
         TipoDialogo::Informacao);
  mostrar_codigo_recuperacao(pai, QStringLiteral("Novo código de recuperação"), d.novo_codigo());
  return true;
}

void mostrar_codigo_recuperacao(QWidget* pai, const QString& titulo, const QString& codigo) {
  DialogoCodigoRecuperacao d(pai, titulo, codigo);
  executar(d);
}

}  // namespace acesso_admin

bool solicitar_acesso(QWidget* parent, const QString& titulo, const QString& descricao) {
  namespace seg = admin_seguranca;
  if (acesso_admin::apresentador()) return acesso_admin::apresentador()(parent, titulo, descricao);
  QWidget* pai = parent ? parent->window() : nullptr;

  // A damaged file is never taken for a fresh installation: no creation, no entry.
  const seg::SituacaoArquivo situacao = seg::situacao_arquivo();
  if (situacao.estado == seg::EstadoArquivo::Danificado) {
    avisar(pai, acesso_admin::TITULO_ACESSO, situacao.mensagem, TipoDialogo::Erro);
    return false;
  }
  if (!seg::senha_configurada()) {
    if (!acesso_admin::criar_senha(pai)) return false;
    avisar(pai, acesso_admin::TITULO_ACESSO,
           QStringLiteral("Senha administrativa criada. O acesso foi liberado."),
           TipoDialogo::Informacao);
    return true;
  }
  acesso_admin::DialogoAutenticacao d(pai, titulo, descricao);
  if (acesso_admin::executar(d) != QDialog::Accepted) return false;
  if (!d.codigo_emitido().isEmpty())
    acesso_admin::mostrar_codigo_recuperacao(pai, QStringLiteral("Código de recuperação ativado"),
                                             d.codigo_emitido());
  return true;
}

}  // namespace korva
