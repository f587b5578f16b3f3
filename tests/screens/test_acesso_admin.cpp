// The administrative guard through its real dialogs (offscreen). No dialog runs modal: each one
// is shown and driven by the next step of a script, with keys and clicks, and the flow carries
// on when the step closes it. Message boxes are answered by RoteiroDialogos.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>

#include "base/paleta.h"
#include "screens/acesso_admin.h"
#include "screens/dialogo_alterar_senha.h"
#include "screens/dialogo_autenticacao.h"
#include "screens/dialogo_codigo_recuperacao.h"
#include "screens/dialogo_criar_senha.h"
#include "screens/dialogo_recuperar_senha.h"
#include "settings/admin_seguranca.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/sobreposicao.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

namespace seg = admin_seguranca;
using namespace acesso_admin;

const QString SENHA_INCORRETA = QStringLiteral("Senha incorreta. Acesso negado.");

// Runs each dialog of the module with the next step; a dialog with no step left is cancelled.
class RoteiroJanelas {
 public:
  using Passo = std::function<void(QDialog&)>;
  // The executor stands in for the modal loop and captures this, so the object must exist for as
  // long as it is installed. Title and size are recorded before the step runs, which means that
  // dialogs cancelled for lack of a step are listed too.
  RoteiroJanelas() {
    definir_executor_dialogos([this](QDialog& d) {
      // show() returns at once, unlike exec(), so the step can drive the dialog from this same
      // call.
      d.show();
      titulos << d.windowTitle();
      tamanhos << d.size();
      // Splitting "a::B" at each colon gives "a", "" and "B", so last() drops the namespaces. The
      // named copy also keeps constData() valid once the temporary list is gone.
      const QByteArray nome = QByteArray(d.metaObject()->className()).split(':').last();
      teste::capturar(&d, nome.constData(), {d.size()});
      if (passos.empty()) {
        d.reject();
      } else {
        // The step leaves the queue before it runs because it may open another dialog and re-enter
        // this executor. In RecuperacaoTrocaSenhaECodigo the click on botao_esqueci does so, and
        // the nested call must find the recovery step at the front, not the authentication step
        // that is still running.
        Passo passo = std::move(passos.front());
        passos.pop_front();
        passo(d);
        // A step has to close its dialog itself. One left open is reported and rejected, so the
        // flow still gets an answer and the test can finish.
        if (d.isVisible()) {
          ADD_FAILURE() << "o passo deixou aberto: " << d.windowTitle().toStdString();
          d.reject();
        }
      }
      // accept() and reject() set this result, so the caller gets the same value that exec() would
      // have returned.
      return d.result();
    });
  }
  // Replaces the lambda that points to this object, which would otherwise dangle in the next test
  // that opens a dialog.
  ~RoteiroJanelas() { definir_executor_dialogos({}); }
  // Queues a step for a dialog of type D. Steps must be queued in the order the dialogs open,
  // nested ones included. A dialog of another type fails the test and is cancelled without running
  // the step. D has to be written out at the call, since it cannot be deduced from a lambda.
  template <class D>
  void depois(std::function<void(D&)> passo) {
    passos.push_back([passo = std::move(passo)](QDialog& d) {
      auto* dd = dynamic_cast<D*>(&d);
      if (!dd) {
        ADD_FAILURE() << "diálogo inesperado: " << d.windowTitle().toStdString();
        d.reject();
        return;
      }
      passo(*dd);
    });
  }
  std::deque<Passo> passos;
  QStringList titulos;
  // Runs parallel to titulos: the same index refers to the same dialog, in opening order.
  QList<QSize> tamanhos;
};

// Clears first because keyClicks inserts at the cursor and would add to what an earlier attempt
// left. Real key events also pass through the field's own input handling, which setText() would
// bypass.
void digitar(QLineEdit* campo, const QString& texto) {
  campo->clear();
  QTest::keyClicks(campo, texto);
}
void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
void clicar(BotaoArredondado* b) { QTest::mouseClick(b, Qt::LeftButton); }
// QColor::name() gives lower-case hex such as "#1a2b3c", so it is upper-cased before being
// compared with the COR_ constants.
QString cor(QLabel* l) { return l->palette().color(QPalette::WindowText).name().toUpper(); }

// Gives each test its own security file in a fresh temporary folder. The file does not exist at
// the start, and that is what leads solicitar_acesso to offer creation; tests that need a password
// store one first. Path, iteration count and presenter are set through free functions and outlive
// the fixture, so TearDown has to reset them.
class AcessoAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, so no test runs with a path in a folder that could
    // not be created. TearDown still runs.
    ASSERT_TRUE(pasta_.isValid());
    caminho_ = pasta_.filePath("admin_seguranca.json");
    seg::definir_caminho_arquivo(caminho_);
    seg::definir_iteracoes_teste(1000);
    definir_apresentador_acesso({});  // the real dialogs
  }
  void TearDown() override {
    seg::definir_caminho_arquivo({});
    seg::definir_iteracoes_teste(0);
    // SetUp emptied the access presenter, so the test dialogs are installed again for the tests
    // that follow.
    teste::instalar_dialogos_de_teste();
  }
  QTemporaryDir pasta_;
  QString caminho_;
};

// Covers the whole first-use path: creation dialog, recovery code dialog, then the closing
// message. The steps are only queued at first; they run inside solicitar_acesso, so the checks
// after that call see what they left behind.
TEST_F(AcessoAdmin, CriacaoMostraOCodigoELibera) {
  teste::RoteiroDialogos mensagens;
  RoteiroJanelas r;
  r.depois<DialogoCriarSenha>([&](DialogoCriarSenha& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("KDX Korva · Criar acesso administrativo"));
    EXPECT_EQ(d.rotulo_status()->text(), QStringLiteral("Mínimo de 6 caracteres."));
    EXPECT_EQ(cor(d.rotulo_status()), COR_TEXTO_SECUNDARIO);
    EXPECT_EQ(d.focusWidget(), d.campo_senha());
    EXPECT_EQ(d.campo_senha()->echoMode(), QLineEdit::Password);

    // Two rules are broken at once here: "abc" has 3 characters and the confirmation is still
    // empty. The expected text shows that length is checked before equality.
    digitar(d.campo_senha(), QStringLiteral("abc"));
    enter(d.campo_senha());
    EXPECT_EQ(d.focusWidget(), d.campo_confirmacao());  // Return moves on
    enter(d.campo_confirmacao());                       // and confirms in the last field
    EXPECT_EQ(d.rotulo_status()->text(),
              QStringLiteral("A senha deve ter pelo menos 6 caracteres."));
    EXPECT_EQ(cor(d.rotulo_status()), COR_VERMELHO);
    EXPECT_EQ(d.focusWidget(), d.campo_senha());

    // Both entries have 8 characters and differ only in the last, so length passes and the
    // mismatch is what gets reported.
    digitar(d.campo_senha(), QStringLiteral("segredo1"));
    digitar(d.campo_confirmacao(), QStringLiteral("segredo2"));
    clicar(d.botao_criar());
    EXPECT_EQ(d.rotulo_status()->text(), QStringLiteral("As senhas não coincidem."));
    EXPECT_EQ(d.focusWidget(), d.campo_confirmacao());
    // Rejected attempts must leave nothing on disk, since an existing file would make the next
    // request ask for a password instead of creating one.
    EXPECT_FALSE(QFile::exists(caminho_));

    d.caixa_mostrar()->click();
    EXPECT_EQ(d.campo_senha()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(d.campo_confirmacao()->echoMode(), QLineEdit::Normal);
    digitar(d.campo_confirmacao(), QStringLiteral("segredo1"));
    enter(d.campo_confirmacao());
  });
  // Declared outside the step because the code is checked against the stored data after its dialog
  // has closed.
  QString codigo;
  r.depois<DialogoCodigoRecuperacao>([&](DialogoCodigoRecuperacao& d) {
    codigo = d.campo_codigo()->text();
    EXPECT_TRUE(d.campo_codigo()->isReadOnly());
    clicar(d.botao_copiar());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), codigo);
    EXPECT_EQ(d.rotulo_status()->text(),
              QStringLiteral("Código copiado para a área de transferência."));
    EXPECT_EQ(cor(d.rotulo_status()), COR_VERDE);
    QTest::keyClick(&d, Qt::Key_Escape);  // Escape closes it too
  });

  EXPECT_TRUE(solicitar_acesso(nullptr));
  EXPECT_EQ(r.titulos, QStringList({QStringLiteral("KDX Korva · Criar acesso administrativo"),
                                    QStringLiteral("KDX Korva · Código de recuperação")}));
  EXPECT_GE(r.tamanhos[0].width(), MINIMO_CRIACAO.width());
  EXPECT_GE(r.tamanhos[0].height(), MINIMO_CRIACAO.height());
  // Four groups of four follow the prefix, as in KDX-ABCD-EFGH-JKLM-NPQR. The set leaves out I, O,
  // 0 and 1, which are easily confused when copied by hand.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^KDX(-[A-HJ-NP-Z2-9]{4}){4}$")).match(codigo).hasMatch());
  EXPECT_TRUE(seg::verificar_senha(QStringLiteral("segredo1")));
  EXPECT_TRUE(seg::verificar_codigo_recuperacao(codigo));
  // ASSERT stops the test here if the count is wrong, so the [0] accesses below stay in range.
  ASSERT_EQ(mensagens.pedidos().size(), 1u);
  EXPECT_EQ(mensagens.pedidos()[0].titulo, QStringLiteral("Acesso administrativo"));
  EXPECT_EQ(mensagens.pedidos()[0].texto,
            QStringLiteral("Senha administrativa criada. O acesso foi liberado."));
}

// The password typed is long enough, but Escape comes before confirmation. Cancelling must deny
// access, write no file and show no message.
TEST_F(AcessoAdmin, CriacaoCanceladaNaoLibera) {
  teste::RoteiroDialogos mensagens;
  RoteiroJanelas r;
  r.depois<DialogoCriarSenha>([](DialogoCriarSenha& d) {
    digitar(d.campo_senha(), QStringLiteral("segredo1"));
    QTest::keyClick(d.campo_senha(), Qt::Key_Escape);
  });
  EXPECT_FALSE(solicitar_acesso(nullptr));
  EXPECT_FALSE(QFile::exists(caminho_));
  EXPECT_TRUE(mensagens.pedidos().empty());
}

TEST_F(AcessoAdmin, SenhaErradaDepoisCorreta) {
  seg::criar_senha_com_recuperacao(QStringLiteral("segredo1"));
  RoteiroJanelas r;
  r.depois<DialogoAutenticacao>([](DialogoAutenticacao& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("KDX Korva · Acesso administrativo"));
    EXPECT_EQ(d.rotulo_titulo()->text(), QStringLiteral("Excluir ensaio definitivamente"));
    // QLabel::text() returns the string as it was set, so the tags show that the caller's note
    // arrives unaltered.
    EXPECT_EQ(d.rotulo_nota()->text(), QStringLiteral("Texto <b>do chamador</b>."));
    digitar(d.campo_senha(), QStringLiteral("errada1"));
    enter(d.campo_senha());
    // A wrong password does not end the flow: the same dialog stays open with the field emptied
    // and focused, ready for another try.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.rotulo_status()->text(), SENHA_INCORRETA);
    EXPECT_EQ(cor(d.rotulo_status()), COR_VERMELHO);
    EXPECT_TRUE(d.campo_senha()->text().isEmpty());
    EXPECT_EQ(d.focusWidget(), d.campo_senha());
    digitar(d.campo_senha(), QStringLiteral("segredo1"));
    enter(d.campo_senha());
  });
  EXPECT_TRUE(solicitar_acesso(nullptr, QStringLiteral("Excluir ensaio definitivamente"),
                               QStringLiteral("Texto <b>do chamador</b>.")));
  EXPECT_EQ(r.titulos.size(), 1);  // a code was already configured: none is shown
  EXPECT_GE(r.tamanhos[0].width(), MINIMO_AUTENTICACAO.width());
  EXPECT_GE(r.tamanhos[0].height(), MINIMO_AUTENTICACAO.height());
}

TEST_F(AcessoAdmin, PrimeiraEntradaSemCodigoEmiteUm) {
  // Stores a password without a recovery code, as the false argument asks. The first successful
  // entry then has to issue one, which is why a second dialog is expected.
  seg::definir_senha(QStringLiteral("segredo1"), false);
  RoteiroJanelas r;
  r.depois<DialogoAutenticacao>([](DialogoAutenticacao& d) {
    digitar(d.campo_senha(), QStringLiteral("segredo1"));
    clicar(d.botao_entrar());
  });
  QString codigo;
  r.depois<DialogoCodigoRecuperacao>([&](DialogoCodigoRecuperacao& d) {
    codigo = d.campo_codigo()->text();
    clicar(d.botao_entendi());
  });
  EXPECT_TRUE(solicitar_acesso(nullptr));
  ASSERT_EQ(r.titulos.size(), 2);
  EXPECT_EQ(r.titulos[1], QStringLiteral("KDX Korva · Código de recuperação ativado"));
  EXPECT_TRUE(seg::verificar_codigo_recuperacao(codigo));
}

// Changing the password succeeds, yet the request is still denied because the authentication
// dialog is cancelled afterwards. The recovery code must survive the change, which is checked by
// comparing its stored hash before and after.
TEST_F(AcessoAdmin, AlteracaoNaoLiberaPorSi) {
  seg::criar_senha_com_recuperacao(QStringLiteral("segredo1"));
  // Reading inside a lambda that is called at once closes the file before the flow rewrites it.
  const std::string recuperacao = [this] {
    QFile f(caminho_);
    f.open(QIODevice::ReadOnly);
    return Json::parse(f.readAll().toStdString())["recuperacao_hash"].get<std::string>();
  }();
  teste::RoteiroDialogos mensagens;
  RoteiroJanelas r;
  r.depois<DialogoAutenticacao>([&](DialogoAutenticacao& d) {
    digitar(d.campo_senha(), QStringLiteral("digitada"));
    // The click returns only after the change dialog, whose step is queued next, has run and
    // closed. The text typed before it must be gone by then.
    clicar(d.botao_alterar());
    EXPECT_TRUE(d.campo_senha()->text().isEmpty());
    EXPECT_EQ(d.focusWidget(), d.campo_senha());
    QTest::keyClick(d.campo_senha(), Qt::Key_Escape);
  });
  r.depois<DialogoAlterarSenha>([&](DialogoAlterarSenha& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("KDX Korva · Alterar senha administrativa"));
    EXPECT_EQ(d.focusWidget(), d.campo_atual());
    digitar(d.campo_atual(), QStringLiteral("errada1"));
    digitar(d.campo_nova(), QStringLiteral("nova1"));  // short as well: the first failure wins
    clicar(d.botao_alterar());
    EXPECT_EQ(d.rotulo_status()->text(), QStringLiteral("Senha atual incorreta."));
    EXPECT_EQ(d.focusWidget(), d.campo_atual());
    // Only the current password is corrected. "nova1" still has 5 characters, so the next click
    // moves on to the length error, and the one after that to the mismatch. Each error puts the
    // focus on the field to correct.
    digitar(d.campo_atual(), QStringLiteral("segredo1"));
    clicar(d.botao_alterar());
    EXPECT_EQ(d.rotulo_status()->text(),
              QStringLiteral("A senha deve ter pelo menos 6 caracteres."));
    EXPECT_EQ(d.focusWidget(), d.campo_nova());
    digitar(d.campo_nova(), QStringLiteral("novasenha1"));
    digitar(d.campo_confirmacao(), QStringLiteral("novasenha2"));
    clicar(d.botao_alterar());
    EXPECT_EQ(d.rotulo_status()->text(), QStringLiteral("As novas senhas não coincidem."));
    EXPECT_EQ(cor(d.rotulo_status()), COR_VERMELHO);
    EXPECT_EQ(d.focusWidget(), d.campo_confirmacao());
    d.caixa_mostrar()->click();
    for (QLineEdit* c : {d.campo_atual(), d.campo_nova(), d.campo_confirmacao()})
      EXPECT_EQ(c->echoMode(), QLineEdit::Normal);
    digitar(d.campo_confirmacao(), QStringLiteral("novasenha1"));
    enter(d.campo_confirmacao());
  });
  EXPECT_FALSE(solicitar_acesso(nullptr));
  ASSERT_EQ(mensagens.pedidos().size(), 1u);
  EXPECT_EQ(mensagens.pedidos()[0].texto,
            QStringLiteral("Senha administrativa alterada com sucesso."));
  EXPECT_TRUE(seg::verificar_senha(QStringLiteral("novasenha1")));
  QFile f(caminho_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(Json::parse(f.readAll().toStdString())["recuperacao_hash"], recuperacao);
}

// Follows a forgotten password from the authentication dialog through recovery and back. The click
// on botao_esqueci spans the recovery dialog and the new code, so its step resumes only when both
// are closed. Resetting does not grant access by itself: the new password still has to be entered.
TEST_F(AcessoAdmin, RecuperacaoTrocaSenhaECodigo) {
  const QString antigo = seg::criar_senha_com_recuperacao(QStringLiteral("esquecida1"));
  teste::RoteiroDialogos mensagens;
  RoteiroJanelas r;
  r.depois<DialogoAutenticacao>([](DialogoAutenticacao& d) {
    clicar(d.botao_esqueci());
    EXPECT_EQ(d.rotulo_status()->text(),
              QStringLiteral("Senha redefinida. Entre com a nova senha."));
    EXPECT_EQ(cor(d.rotulo_status()), COR_VERDE);
    EXPECT_EQ(d.focusWidget(), d.campo_senha());
    // A wrong password after the reset is still answered in red.
    digitar(d.campo_senha(), QStringLiteral("esquecida1"));
    enter(d.campo_senha());
    EXPECT_EQ(d.rotulo_status()->text(), SENHA_INCORRETA);
    EXPECT_EQ(cor(d.rotulo_status()), COR_VERMELHO);
    digitar(d.campo_senha(), QStringLiteral("lembrada1"));
    enter(d.campo_senha());
  });
  r.depois<DialogoRecuperarSenha>([&](DialogoRecuperarSenha& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("KDX Korva · Recuperar senha administrativa"));
    EXPECT_EQ(d.focusWidget(), d.campo_codigo());
    EXPECT_EQ(d.campo_codigo()->echoMode(), QLineEdit::Normal);
    // Has the shape of a real code but is not the one issued. The new passwords are valid and
    // equal, so the code alone can cause the refusal.
    digitar(d.campo_codigo(), QStringLiteral("KDX-AAAA-BBBB-CCCC-DDDD"));
    digitar(d.campo_nova(), QStringLiteral("lembrada1"));
    digitar(d.campo_confirmacao(), QStringLiteral("lembrada1"));
    clicar(d.botao_redefinir());
    EXPECT_EQ(d.rotulo_status()->text(), QStringLiteral("Código de recuperação inválido."));
    EXPECT_EQ(d.focusWidget(), d.campo_codigo());
    // Typed in lower case with blanks for dashes; Return goes through the fields and confirms.
    digitar(d.campo_codigo(), antigo.toLower().replace(QLatin1Char('-'), QLatin1Char(' ')));
    enter(d.campo_codigo());
    enter(d.campo_nova());
    enter(d.campo_confirmacao());
  });
  QString novo;
  r.depois<DialogoCodigoRecuperacao>([&](DialogoCodigoRecuperacao& d) {
    novo = d.campo_codigo()->text();
    clicar(d.botao_entendi());
  });
  EXPECT_TRUE(solicitar_acesso(nullptr));
  // Index 0 is authentication, 1 recovery and 2 the new code. value() gives an empty string when
  // the index is missing, so a shorter list fails the comparison instead of going out of range.
  EXPECT_EQ(r.titulos.value(2), QStringLiteral("KDX Korva · Novo código de recuperação"));
  ASSERT_EQ(mensagens.pedidos().size(), 1u);
  EXPECT_EQ(mensagens.pedidos()[0].titulo, QStringLiteral("Recuperação de senha"));
  EXPECT_EQ(mensagens.pedidos()[0].texto,
            QStringLiteral("Senha administrativa redefinida com sucesso."));
  // Recovery replaces the code as well as the password, so the old one must stop working once
  // used.
  EXPECT_FALSE(seg::verificar_codigo_recuperacao(antigo));
  EXPECT_TRUE(seg::verificar_codigo_recuperacao(novo));
}

// With no recovery code stored, asking for recovery only brings up a warning. The authentication
// dialog stays usable with its status line empty, and cancelling it denies access.
TEST_F(AcessoAdmin, RecuperacaoSemCodigoSoExplica) {
  seg::definir_senha(QStringLiteral("segredo1"), false);
  teste::RoteiroDialogos mensagens;
  RoteiroJanelas r;
  r.depois<DialogoAutenticacao>([](DialogoAutenticacao& d) {
    clicar(d.botao_esqueci());
    EXPECT_TRUE(d.rotulo_status()->text().isEmpty());
    clicar(d.botao_cancelar());
  });
  EXPECT_FALSE(solicitar_acesso(nullptr));
  EXPECT_EQ(r.titulos.size(), 1);  // the recovery dialog never opened
  ASSERT_EQ(mensagens.pedidos().size(), 1u);
  EXPECT_EQ(mensagens.pedidos()[0].tipo, TipoDialogo::Aviso);
  EXPECT_EQ(mensagens.pedidos()[0].titulo, QStringLiteral("Recuperação de senha"));
  EXPECT_TRUE(mensagens.pedidos()[0].texto.startsWith(
      QStringLiteral("Esta instalação ainda não possui código de recuperação.\n\nEntre uma vez "
                     "com a senha atual")));
}

// A damaged file must not be taken for a missing one, which would lead to choosing a new password.
// The request is denied with an error message, and the file keeps its exact bytes.
TEST_F(AcessoAdmin, ArquivoDanificadoNegaSemOferecerCriacao) {
  {
    // The inner scope closes the file, flushing the text to disk before solicitar_acesso reads it.
    QFile f(caminho_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"salt\": \"QUJD\", \"hash\": ");  // cut short
  }
  teste::RoteiroDialogos mensagens;
  RoteiroJanelas r;
  EXPECT_FALSE(solicitar_acesso(nullptr));
  // No step was queued, but a dialog would still have been recorded here before being cancelled,
  // so an empty list proves that none opened.
  EXPECT_TRUE(r.titulos.isEmpty());
  ASSERT_EQ(mensagens.pedidos().size(), 1u);
  EXPECT_EQ(mensagens.pedidos()[0].tipo, TipoDialogo::Erro);
  EXPECT_TRUE(mensagens.pedidos()[0].texto.startsWith(
      QStringLiteral("O arquivo de segurança administrativa está danificado")));
  QFile f(caminho_);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("{\"salt\": \"QUJD\", \"hash\": "));
}

// Fixes the placement rules by example. In the first row the minimum wins over the smaller
// request, and centring gives x = 100 + (1000 - 560) / 2 = 320 and y = 50 + (800 - 465) / 2 = 217,
// rounded down. The dialog at the right edge is pulled back to 1920 - 590 - 10 = 1320 and down to
// y = 10, keeping 10 pixels from the screen's edges.
TEST(GeometriaDialogoAdmin, Posicionamento) {
  const QRect tela(0, 0, 1920, 1080);
  const struct {
    const char* nome;
    // pedido is the size the content asks for. When it exceeds the minimum, 24 is added each way:
    // 700 x 600 becomes 724 x 624. On the 600-high screen the height is cut to 500, below the
    // minimum of 610.
    QSize minimo, pedido;
    // Either may be absent. Without a screen the expected size is the plain minimum, even for a
    // request of 900 x 900. A parent smaller than the dialog gives its top-left corner, here (200,
    // 300), instead of a centred position that would start to the left of it.
    std::optional<QRect> pai, tela;
    QRect esperado;
  } casos[] = {
      {"mínimo centrado no pai",
       {560, 465},
       {300, 200},
       QRect(100, 50, 1000, 800),
       tela,
       {320, 217, 560, 465}},
      {"conteúdo maior que o mínimo",
       {560, 465},
       {700, 600},
       QRect(0, 0, 1920, 1080),
       tela,
       {598, 228, 724, 624}},
      {"tela baixa limita a altura",
       {620, 610},
       {300, 200},
       QRect(0, 0, 1024, 600),
       QRect(0, 0, 1024, 600),
       {202, 50, 620, 500}},
      {"pai na borda direita",
       {590, 430},
       {300, 200},
       QRect(1700, 0, 400, 300),
       tela,
       {1320, 10, 590, 430}},
      {"pai menor que o diálogo",
       {590, 430},
       {300, 200},
       QRect(200, 300, 100, 100),
       tela,
       {200, 300, 590, 430}},
      {"sem tela",
       {570, 535},
       {900, 900},
       QRect(0, 0, 1000, 1000),
       std::nullopt,
       {215, 232, 570, 535}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(geometria_dialogo(c.minimo, c.pedido, c.pai, c.tela), c.esperado) << c.nome;
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

using namespace acesso_admin;

// Each dialog at the size its placement gives on a small screen and on the usual ones: squeezed
// below what its card needs, the card scrolls inside instead of its texts, fields and buttons
// running over each other; every button can be reached.
TEST(DialogosAdminNaTela, CabemSemSobrepor) {
  // Applied before any dialog is built, so that the size hints used for placement already reflect
  // the styles.
  aplicar_estilos();
  // Builds dialog i together with its minimum size; the default branch serves i = 4. The return
  // type is spelled out because each branch makes a different class, which converts to a pointer
  // to the common base.
  const auto criar = [](int i) -> std::pair<std::unique_ptr<DialogoAdmin>, QSize> {
    switch (i) {
      case 0:
        return {std::make_unique<DialogoCriarSenha>(nullptr), MINIMO_CRIACAO};
      case 1:
        return {std::make_unique<DialogoAutenticacao>(
                    nullptr, QStringLiteral("Configurações do Equipamento"),
                    QStringLiteral("Esta área altera parâmetros técnicos usados pelo KDX Korva. "
                                   "Informe a senha do administrador para continuar.")),
                MINIMO_AUTENTICACAO};
      case 2:
        return {std::make_unique<DialogoAlterarSenha>(nullptr), MINIMO_ALTERACAO};
      case 3:
        return {std::make_unique<DialogoRecuperarSenha>(nullptr), MINIMO_RECUPERACAO};
      default:
        return {std::make_unique<DialogoCodigoRecuperacao>(
                    nullptr, QStringLiteral("Código de recuperação"),
                    QStringLiteral("KDX-ABCD-EFGH-JKLM-NPQR")),
                MINIMO_CODIGO};
    }
  };
  for (const QSize tela : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    for (int i = 0; i < 5; ++i) {
      // A new dialog for each screen, so the fixed size set below does not carry over to the next
      // one.
      auto [d, minimo] = criar(i);
      // Adds the screen size and title to any failure in this iteration, including those raised
      // inside the helper functions.
      SCOPED_TRACE(testing::Message() << tela.width() << "x" << tela.height() << " "
                                      << d->windowTitle().toStdString());
      const QRect r = geometria_dialogo(minimo, d->sizeHint(), std::nullopt, QRect(QPoint(), tela));
      // An explicit fixed size also overrides the minimum that the layout would impose, so on the
      // small screen the dialog is really squeezed instead of growing back.
      d->setFixedSize(r.size());
      d->move(r.topLeft());
      d->show();
      // Lets pending layout and show events run, so that the checks measure the final positions.
      QCoreApplication::processEvents();
      EXPECT_TRUE(QRect(QPoint(), tela).contains(d->geometry())) << "fora da tela";
      teste::verificar_janela(d.get());
      const QByteArray nome = QByteArray(d->metaObject()->className()).split(':').last();
      // The screen size becomes part of the name, as in DialogoCriarSenha_tela640x440, so captures
      // of one dialog on different screens stay apart.
      teste::capturar(d.get(),
                      qPrintable(QStringLiteral("%1_tela%2x%3")
                                     .arg(QString::fromLatin1(nome))
                                     .arg(tela.width())
                                     .arg(tela.height())),
                      {d->size()});
      d->close();
    }
  }
}

}  // namespace
}  // namespace korva
