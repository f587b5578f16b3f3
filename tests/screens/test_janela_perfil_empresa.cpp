// The company profile window through its real widgets (offscreen), over a real data folder in a
// temporary directory: the CNPJ mask while typing, the save's checks and record, the picked
// pictures (written only by a save), a save that fails, the arrangements by width, the keyboard,
// the wheel and the window's size on a monitor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "base/paleta.h"
#include "screens/janela_perfil_empresa.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

namespace pe = perfil_empresa;
using teste::RoteiroDialogos;

// Types as a person does: a press and a release per character.
void digitar(QLineEdit* e, const QString& texto) {
  e->setFocus();
  for (const QChar c : texto) {
    // Qt's key codes for letters and digits equal the code of the upper-case character, so 'a' is
    // sent as 0x41 (Qt::Key_A), while the event's text keeps the character as it was typed.
    const int tecla = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
    // sendEvent delivers at once, so the field has dealt with one character, mask included, before
    // the next one is sent.
    QApplication::sendEvent(e, &press);
    QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
    QApplication::sendEvent(e, &solta);
  }
}

// For keys that write nothing, such as Return and Escape: the events carry no text, unlike those
// of digitar().
void tecla(QWidget* w, int k) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent solta(QEvent::KeyRelease, k, Qt::NoModifier);
  QApplication::sendEvent(w, &solta);
}

// Handling one event can post others (a resize asks for a new layout, which moves children), so a
// single pass could leave the widgets half arranged.
void processar() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Shows first and resizes afterwards, so a size the window takes on being shown does not win. The
// three tries put a bound on the loop: a size the window refuses, say one below its minimum, ends
// the tries instead of hanging the test, and the caller is not told.
void mostrar_com_tamanho(QWidget* w, QSize tamanho) {
  w->show();
  for (int vez = 0; vez < 3 && w->size() != tamanho; ++vez) {
    w->resize(tamanho);
    processar();
  }
  processar();
}

// A file that cannot be opened reads as empty bytes, just like an empty file, so a
// before-and-after comparison means something only when the file existed before.
QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// name() gives lower-case "#rrggbb", which is why the expected colours also go through
// QColor(...).name(): "#9BA4AE" becomes "#9ba4ae" on both sides.
QString cor_texto(const QLabel* l) { return l->palette().color(QPalette::WindowText).name(); }

// A picture of one colour with a transparent margin, saved where asked.
QString figura(const QString& caminho, QColor cor, QSize tamanho = QSize(60, 30)) {
  QImage img(tamanho, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  // At the default 60 x 30 the opaque part is x 3 to 56 and y 2 to 27, so the middle pixel (30,
  // 15) has the colour whether or not the margin is cropped away later.
  for (int y = 2; y < tamanho.height() - 2; ++y)
    for (int x = 3; x < tamanho.width() - 3; ++x) img.setPixelColor(x, y, cor);
  // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(img.save(caminho));
  return caminho;
}

// Samples the middle because the borders may be transparent. With no picture it returns an invalid
// QColor, which differs from the colours the tests expect, so a missing picture fails the
// comparison instead of crashing.
QColor centro(const QLabel* preview) {
  const QImage img = preview->pixmap().toImage();
  return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

// The same sample taken from a file on disk, to tell what was stored from what the window merely
// shows.
QColor cor_central(const QString& arquivo) {
  const QImage img(arquivo);
  return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

// Gives each test its own temporary directory and takes the place of the person at the file
// picker. A test sets proximo_arquivo_, opens a window with janela(), acts on it, then reads
// pedidos_arquivo_, salvos_ and the files under dados_.
class PerfilEmpresaJanela : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { aplicar_estilos(); }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a folder that
    // was not created.
    ASSERT_TRUE(pasta_.isValid());
    // Only the path is set here; the folder is not created, so a test starts with no profile
    // unless it writes one.
    dados_ = pasta_.filePath("dados");
    // Answers in place of the file dialog: it notes the title and the filters, then returns
    // proximo_arquivo_. An empty path counts as a cancelled pick.
    definir_seletor_arquivo_imagem([this](QWidget*, const QString& titulo, const QString& filtros) {
      pedidos_arquivo_ << titulo;
      filtros_ = filtros;
      return proximo_arquivo_;
    });
  }
  // The selector captures this fixture, so it must be removed before the fixture is destroyed; a
  // later pick would otherwise call into a dead object.
  void TearDown() override { definir_seletor_arquivo_imagem({}); }

  // Opens a window over dados_, whatever is stored there at that moment. Profiles from every
  // window of a test pile up in salvos_, so tests that open several clear it between saves.
  std::unique_ptr<JanelaPerfilEmpresa> janela() {
    auto j = std::make_unique<JanelaPerfilEmpresa>(
        nullptr, [this](const Json& p) { salvos_.push_back(p); }, dados_);
    // 1040 is a width at which the wide arrangement applies, as ArranjoPelaLargura checks.
    mostrar_com_tamanho(j.get(), QSize(1040, 700));
    return j;
  }

  // A profile already saved, with a blue logo and a blue signature.
  void perfil_existente() {
    // One file serves both slots; what differs is the type given to importar_imagem, and with it
    // the place where the picture is stored.
    const QString azul = figura(pasta_.filePath("azul.png"), Qt::blue);
    std::vector<pe::ImagemImportada> imagens;
    for (auto tipo : {pe::TipoImagem::logo, pe::TipoImagem::assinatura})
      imagens.push_back(*pe::importar_imagem(azul, tipo));
    // In a helper, a failed ASSERT leaves the helper but not the test that called it. The two
    // paths in the record are relative to the data folder and match the entries in SLOTS.
    ASSERT_TRUE(pe::salvar_perfil(
                    pe::montar_perfil({{"nome_fantasia", "Antiga"},
                                       {"logo_path", "assets/logo_empresa.png"},
                                       {"signature_path", "assets/assinatura_responsavel.png"}}),
                    imagens, dados_)
                    .perfil);
  }

  QTemporaryDir pasta_;
  QString dados_;
  // Stays in force until changed, so a second window's pick gets the same file again.
  QString proximo_arquivo_;
  QStringList pedidos_arquivo_;
  // Holds the filters of the latest request, whereas pedidos_arquivo_ gathers the titles of all of
  // them.
  QString filtros_;
  std::vector<Json> salvos_;
};

// The mask groups digits as 2, 3, 3, 4 and 2, and a separator appears once a digit follows it:
// "11" stays bare, "11222" becomes "11.222". In "11a2b" the letters go and the digits 112 remain,
// shown as "11.2".
TEST_F(PerfilEmpresaJanela, CnpjMascaradoAoDigitarComCursorNoFim) {
  const struct {
    const char* digitado;
    const char* mostrado;
  } casos[] = {
      {"11", "11"},
      {"11222", "11.222"},
      {"112223330", "11.222.333/0"},
      {"11222333000181", "11.222.333/0001-81"},
      {"112223330001819", "11.222.333/0001-81"},  // a 15th digit is dropped
      {"11a2b", "11.2"},                          // letters never stay
  };
  auto j = janela();
  QLineEdit* cnpj = j->campo("cnpj");
  for (const auto& c : casos) {
    // The same window serves all the cases, so what the last one left must go before typing
    // starts.
    cnpj->clear();
    digitar(cnpj, c.digitado);
    EXPECT_EQ(cnpj->text(), c.mostrado) << c.digitado;
    // Characters go in at the cursor. If it stayed behind after the mask added a dot or slash, the
    // next digit would land in the wrong place.
    EXPECT_EQ(cnpj->cursorPosition(), cnpj->text().size()) << c.digitado;
  }
}

// Three spaces count as no name. The refusal comes before anything is written or handed to the
// caller.
TEST_F(PerfilEmpresaJanela, NomeFantasiaVazioAvisaFocaOCampoEVoltaAoTopo) {
  auto j = janela();
  j->campo("nome_fantasia")->setText("   ");
  // The page is scrolled down and the focus put on another widget first, so the checks below see
  // salvar() bring both back.
  j->rolagem()->verticalScrollBar()->setValue(j->rolagem()->verticalScrollBar()->maximum());
  j->botao_salvar()->setFocus();
  // Created before the save, since salvar() asks for its dialogs while it runs; pedidos() then
  // lists them in order.
  RoteiroDialogos roteiro;
  EXPECT_FALSE(j->salvar());
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Perfil da empresa");
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Informe o nome fantasia da empresa.");
  EXPECT_EQ(j->focusWidget(), j->campo("nome_fantasia"));
  EXPECT_EQ(j->rolagem()->verticalScrollBar()->value(), 0);
  EXPECT_FALSE(QFile::exists(pe::caminho_perfil(dados_)));
  EXPECT_TRUE(salvos_.empty());
  EXPECT_TRUE(j->isVisible());
}

// The check digits follow from the first twelve. For 112223330001 the weighted sum is 102,
// remainder 3 by 11, giving 8; the second sum is 120, remainder 10, giving 1. So 81 passes and 80
// does not. Fourteen ones fail too, as their first sum, 58, asks for an 8. A failing number brings
// a question, not a refusal, and a blank one is saved without asking.
TEST_F(PerfilEmpresaJanela, CnpjInvalidoPerguntaAntesDeSalvar) {
  const struct {
    const char* cnpj;
    bool pergunta;
    // It matters where pergunta is true; in the other cases the one dialog is the success message,
    // and the save goes through even with a 0.
    int resposta;       // 0 "Não", 1 "Sim"
    const char* salvo;  // nothing: not saved
  } casos[] = {
      {"11222333000181", false, 0, "11.222.333/0001-81"},
      {"11.222.333/0001-80", true, 0, nullptr},
      {"11111111111111", true, 0, nullptr},
      {"11.222.333/0001-80", true, 1, "11.222.333/0001-80"},
      {"1122", true, 1, "11.22"},
      {"", false, 0, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cnpj);
    // All cases share one folder and one list. A later window opens with the profile an earlier
    // case saved, so both fields are set anew below.
    salvos_.clear();
    auto j = janela();
    j->campo("nome_fantasia")->setText("Concreteira Boa Obra");
    j->campo("cnpj")->setText(c.cnpj);
    // Puts the focus away from the CNPJ field, so that finding it there after "Não" shows that the
    // save moved it.
    j->botao_salvar()->setFocus();
    RoteiroDialogos roteiro({c.resposta});
    // A null salvo means refused, while "" means saved with an empty CNPJ; the two must not be
    // confused when adding cases.
    EXPECT_EQ(j->salvar(), c.salvo != nullptr);
    // "Sim" leads to two dialogs, the question and then the success message; "Não" ends after the
    // question.
    const QStringList esperados =
        c.pergunta ? (c.salvo ? QStringList{"CNPJ não validado", "Perfil da empresa"}
                              : QStringList{"CNPJ não validado"})
                   : QStringList{"Perfil da empresa"};
    EXPECT_EQ(roteiro.titulos(), esperados);
    if (c.pergunta) {
      EXPECT_EQ(roteiro.pedidos()[0].texto,
                "O CNPJ informado não passou na validação dos dígitos verificadores.\n\n"
                "Deseja salvar mesmo assim?");
    }
    if (!c.salvo) {
      EXPECT_EQ(j->focusWidget(), j->campo("cnpj"));
      EXPECT_TRUE(salvos_.empty());
      EXPECT_TRUE(j->isVisible());
      continue;
    }
    ASSERT_EQ(salvos_.size(), 1u);
    // The fields are filled by setText, without masking by the test, yet the record holds the
    // masked form, even for a partial number: "1122" is stored as "11.22".
    EXPECT_EQ(pe::texto_campo(salvos_[0], "cnpj"), c.salvo);
    EXPECT_FALSE(j->isVisible());
  }
}

TEST_F(PerfilEmpresaJanela, RegistroSalvoComOsCamposDaJanela) {
  // A key of the file that the window does not edit is not carried over.
  ASSERT_TRUE(QDir().mkpath(dados_));
  // The old record has one key the window shows and one it does not, so the test sees both what is
  // read in and what a save drops.
  ASSERT_TRUE(gravar_json_atomico(pe::caminho_perfil(dados_),
                                  Json{{"nome_fantasia", "Antiga"}, {"extra", "fica para trás"}}));
  auto j = janela();
  EXPECT_EQ(j->windowTitle(), "KDX Korva · Perfil da Empresa");
  EXPECT_EQ(j->campo("nome_fantasia")->text(), "Antiga");
  // Spaces at the ends go and those inside stay, as in " São Paulo"; the state is also
  // upper-cased, "sp " becoming "SP".
  const struct {
    const char* chave;
    const char* digitado;
    const char* salvo;
  } casos[] = {
      {"nome_fantasia", "  Concreteira Boa Obra ", "Concreteira Boa Obra"},
      {"razao_social", "Boa Obra Ltda.", "Boa Obra Ltda."},
      {"uf", "sp ", "SP"},
      {"cidade", " São Paulo", "São Paulo"},
      {"email", "lab@boaobra.com.br ", "lab@boaobra.com.br"},
      {"responsavel", "Ana Souza", "Ana Souza"},
      {"cargo", "Engenheira", "Engenheira"},
      {"registro_profissional", " CREA 123 ", "CREA 123"},
  };
  for (const auto& c : casos) j->campo(c.chave)->setText(QString::fromUtf8(c.digitado));
  RoteiroDialogos roteiro;
  ASSERT_TRUE(j->salvar());
  EXPECT_EQ(roteiro.titulos(), QStringList{"Perfil da empresa"});
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Informacao);
  EXPECT_EQ(roteiro.pedidos()[0].texto,
            "Perfil da empresa salvo com sucesso.\n\nEsta organização passa a ser a empresa "
            "emissora configurada no KDX Korva.");
  ASSERT_EQ(salvos_.size(), 1u);
  // The record is checked twice, as handed to the caller and as read back from disk, since the two
  // could drift apart.
  const Json arquivo = pe::carregar_perfil(dados_);
  for (const auto& c : casos) {
    EXPECT_EQ(pe::texto_campo(salvos_[0], c.chave), QString::fromUtf8(c.salvo)) << c.chave;
    EXPECT_EQ(pe::texto_campo(arquivo, c.chave), QString::fromUtf8(c.salvo)) << c.chave;
  }
  EXPECT_FALSE(arquivo.contains("extra"));
  // Compares the whole objects, so a difference in a key missing from the table would show as
  // well.
  EXPECT_EQ(salvos_[0], *ler_objeto_json(pe::caminho_perfil(dados_)));

  // A state typed in full keeps its first two letters, upper-cased.
  auto j2 = janela();
  // The cut counts characters, not bytes: "ã" takes two bytes in UTF-8, and "São Paulo" still
  // gives a whole "SÃ". The roteiro above is still in scope for this save's dialog.
  j2->campo("uf")->setText("São Paulo");
  ASSERT_TRUE(j2->salvar());
  EXPECT_EQ(pe::texto_campo(pe::carregar_perfil(dados_), "uf"), "SÃ");
}

// Both picture slots behave alike: what each one says, and where it stores its picture.
struct Slot {
  const char* nome;
  // Pointers to members let one test body drive either slot, called as (j.get()->*s.selecionar)().
  void (JanelaPerfilEmpresa::*selecionar)();
  void (JanelaPerfilEmpresa::*remover)();
  QLabel* (JanelaPerfilEmpresa::*preview)() const;
  QLabel* (JanelaPerfilEmpresa::*info)() const;
  QString (JanelaPerfilEmpresa::*caminho)() const;
  const char* chave;
  // Relative to the data folder, and also the exact text saved in the profile under chave.
  const char* arquivo;
  const char* titulo_dialogo;
  const char* titulo_erro;
  // Just the start of the message; the reason for the failure follows it.
  const char* texto_erro;
  const char* placeholder;
  const char* nenhum;
};
// Values are matched to the fields by position. Most of the text fields share one type, so two
// swapped strings would still compile.
const Slot SLOTS[] = {
    {"logo", &JanelaPerfilEmpresa::selecionar_logo, &JanelaPerfilEmpresa::remover_logo,
     &JanelaPerfilEmpresa::preview_logo, &JanelaPerfilEmpresa::info_logo,
     &JanelaPerfilEmpresa::caminho_logo, "logo_path", "assets/logo_empresa.png",
     "Selecionar logo da empresa", "Logo da empresa", "Não foi possível importar o logo.\n\n",
     "SEM LOGO\nCADASTRADO", "Nenhum logo selecionado"},
    {"assinatura", &JanelaPerfilEmpresa::selecionar_assinatura,
     &JanelaPerfilEmpresa::remover_assinatura, &JanelaPerfilEmpresa::preview_assinatura,
     &JanelaPerfilEmpresa::info_assinatura, &JanelaPerfilEmpresa::caminho_assinatura,
     "signature_path", "assets/assinatura_responsavel.png", "Selecionar assinatura gráfica",
     "Assinatura gráfica", "Não foi possível importar a assinatura.\n\n", "SEM ASSINATURA\nGRÁFICA",
     "Nenhuma assinatura selecionada"},
};

// For each slot, in order: a cancelled pick, a pick dropped by CANCELAR, a pick that is saved, a
// file that is no picture, and a removal. The order matters, since later steps start from the
// picture the earlier ones stored.
TEST_F(PerfilEmpresaJanela, ImagemEscolhidaSoSubstituiAArmazenadaAoSalvar) {
  perfil_existente();
  const QString vermelho = figura(pasta_.filePath("vermelho.png"), Qt::red);
  for (const Slot& s : SLOTS) {
    SCOPED_TRACE(s.nome);
    const QString armazenado = QDir(dados_).filePath(s.arquivo);
    const QByteArray antes = ler(armazenado);
    const QByteArray perfil_antes = ler(pe::caminho_perfil(dados_));

    // The stored picture is shown at first, its file name in the secondary colour.
    auto j = janela();
    // Both lambdas hold j by reference and ask for the label on each call, so they follow the new
    // window when j is assigned again below.
    auto preview = [&] { return (j.get()->*s.preview)(); };
    auto info = [&] { return (j.get()->*s.info)(); };
    ASSERT_FALSE(preview()->pixmap().isNull());
    EXPECT_EQ(centro(preview()), QColor(Qt::blue));
    EXPECT_EQ(info()->text(), QFileInfo(s.arquivo).fileName());
    // The colour tells the two states apart: grey for a picture already stored, green for one
    // picked and not yet saved.
    EXPECT_EQ(cor_texto(info()), QColor("#9BA4AE").name());

    // A cancelled pick changes nothing.
    pedidos_arquivo_.clear();
    proximo_arquivo_.clear();
    (j.get()->*s.selecionar)();
    EXPECT_EQ(pedidos_arquivo_, QStringList{s.titulo_dialogo});
    EXPECT_EQ(filtros_,
              "Imagens (*.png *.jpg *.jpeg *.webp *.bmp);;PNG (*.png);;JPEG (*.jpg *.jpeg);;"
              "Todos os arquivos (*.*)");
    EXPECT_EQ(cor_texto(info()), QColor("#9BA4AE").name());

    // Picked: shown at once in the window and in green, then CANCELAR leaves the disk as it was.
    proximo_arquivo_ = vermelho;
    (j.get()->*s.selecionar)();
    EXPECT_EQ(centro(preview()), QColor(Qt::red));
    // The name shown is the one the picture will be stored under, not "vermelho.png", so the
    // colour is the only thing in this label that changes.
    EXPECT_EQ(info()->text(), QFileInfo(s.arquivo).fileName());
    EXPECT_EQ(cor_texto(info()), QColor("#28C76F").name());
    j->botao_cancelar()->click();
    EXPECT_FALSE(j->isVisible());
    // Compared byte by byte, so even rewriting the same picture in another encoding would be
    // noticed.
    EXPECT_EQ(ler(armazenado), antes);
    EXPECT_EQ(ler(pe::caminho_perfil(dados_)), perfil_antes);
    EXPECT_TRUE(salvos_.empty());

    // Picked and saved: the stored file is replaced and the caller told.
    j = janela();
    (j.get()->*s.selecionar)();
    RoteiroDialogos roteiro;
    ASSERT_TRUE(j->salvar());
    EXPECT_EQ(cor_central(armazenado), QColor(Qt::red));
    ASSERT_EQ(salvos_.size(), 1u);
    EXPECT_EQ(pe::texto_campo(salvos_[0], s.chave), s.arquivo);
    salvos_.clear();

    // A file that is no picture: the error, and the window keeps what it had.
    const QString texto = pasta_.filePath("nao_e_imagem.png");
    // The name ends in .png but the content is plain text, so the import has to fail on what the
    // file holds.
    QFile f(texto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("texto");
    // Closing flushes the text to disk before the window tries to read it.
    f.close();
    j = janela();
    proximo_arquivo_ = texto;
    // A new script starts with an empty list, so the count of one below leaves out the earlier
    // success message.
    RoteiroDialogos erro;
    (j.get()->*s.selecionar)();
    ASSERT_EQ(erro.pedidos().size(), 1u);
    EXPECT_EQ(erro.pedidos()[0].tipo, TipoDialogo::Erro);
    EXPECT_EQ(erro.pedidos()[0].titulo, s.titulo_erro);
    EXPECT_TRUE(erro.pedidos()[0].texto.startsWith(QString::fromUtf8(s.texto_erro)))
        << erro.pedidos()[0].texto.toStdString();
    EXPECT_GT(erro.pedidos()[0].texto.size(), QString::fromUtf8(s.texto_erro).size());
    // Grey again: the failed pick left nothing pending, and the window still has the red picture
    // saved a moment ago.
    EXPECT_EQ(cor_texto(info()), QColor("#9BA4AE").name());

    // REMOVER: the placeholder and the profile without the picture; the file stays on disk.
    (j.get()->*s.remover)();
    EXPECT_TRUE(preview()->pixmap().isNull());
    EXPECT_EQ(preview()->text(), s.placeholder);
    EXPECT_EQ(info()->text(), s.nenhum);
    EXPECT_TRUE((j.get()->*s.caminho)().isEmpty());
    ASSERT_TRUE(j->salvar());
    EXPECT_EQ(pe::texto_campo(pe::carregar_perfil(dados_), s.chave), "");
    // Removing clears the reference in the profile, not the picture file itself.
    EXPECT_TRUE(QFile::exists(armazenado));
    // The next slot expects an empty list after its CANCELAR, and no file left over for its
    // cancelled pick.
    salvos_.clear();
    proximo_arquivo_.clear();
  }
}

TEST_F(PerfilEmpresaJanela, SalvamentoQueFalhaMostraOErroEDeixaAJanelaAberta) {
  perfil_existente();
  const QByteArray perfil_antes = ler(pe::caminho_perfil(dados_));
  auto j = janela();
  j->campo("nome_fantasia")->setText("Nova");
  proximo_arquivo_ = figura(pasta_.filePath("verde.png"), Qt::green);
  // Picked while the folder is still in order, so the failure below belongs to the save and not to
  // the import.
  j->selecionar_logo();
  // The assets folder gives way to a file: nothing can be written there (not even by root, as
  // these tests may run).
  const QString assets = QDir(dados_).filePath("assets");
  // The folder has to go first, as a file cannot be copied to a path where a folder stands.
  ASSERT_TRUE(QDir(assets).removeRecursively());
  ASSERT_TRUE(QFile(pasta_.filePath("azul.png")).copy(assets));

  RoteiroDialogos roteiro;
  EXPECT_FALSE(j->salvar());
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Erro);
  EXPECT_EQ(roteiro.pedidos()[0].titulo, "Perfil da empresa");
  EXPECT_TRUE(roteiro.pedidos()[0].texto.startsWith("Não foi possível salvar o perfil.\n\n"));
  // The fixed opening is 35 characters long, so more than 40 means that a reason of at least 6 was
  // added.
  EXPECT_GT(roteiro.pedidos()[0].texto.size(), 40);
  EXPECT_TRUE(j->isVisible());
  EXPECT_TRUE(salvos_.empty());
  // The name had been changed to "Nova", so equal bytes show that a picture that cannot be stored
  // keeps the profile from being written too.
  EXPECT_EQ(ler(pe::caminho_perfil(dados_)), perfil_antes);
  // The picked picture is still held: once the folder is back, the same window saves it.
  EXPECT_TRUE(j->logo_pendente());
  // This leaves no assets entry at all, neither file nor folder, so the second save also has to
  // create the folder.
  ASSERT_TRUE(QFile::remove(assets));
  ASSERT_TRUE(j->salvar());
  EXPECT_EQ(cor_central(QDir(dados_).filePath("assets/logo_empresa.png")), QColor(Qt::green));
}

TEST_F(PerfilEmpresaJanela, ArranjoPelaLargura) {
  // The three results change at different widths: the buttons unstack between 560 and 640, the
  // margin grows from 18 to 30 between 640 and 700, and the narrow arrangement ends between 700
  // and 900.
  const struct {
    int largura;
    bool estreito, empilhado;
    int margem;
  } casos[] = {
      {560, true, true, 18},   {640, true, false, 18},   {700, true, false, 30},
      {900, false, false, 30}, {1040, false, false, 30},
  };
  auto j = janela();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.largura);
    // The width is passed in directly, so the rule is checked without resizing the window.
    j->aplicar_layout(c.largura);
    EXPECT_EQ(j->estreito(), c.estreito);
    EXPECT_EQ(j->botoes_empilhados(), c.empilhado);
    EXPECT_EQ(j->margem_lateral(), c.margem);
  }

  // Seen at real window sizes: where the blocks land.
  for (const int largura : {600, 700, 1000}) {
    SCOPED_TRACE(largura);
    mostrar_com_tamanho(j.get(), QSize(largura, 700));
    // Positions are taken relative to the window, because the widgets compared may have different
    // parents and their own coordinates would not match.
    auto em = [&](QWidget* w) { return w->mapTo(j.get(), QPoint(0, 0)); };
    QLineEdit* nome = j->campo("nome_fantasia");
    QLineEdit* razao = j->campo("razao_social");
    // The branch follows what the window reports, not largura, so the checks fit the arrangement
    // really in use.
    if (j->estreito()) {
      // The badge under the subtitle, on the left; every field on its own row; the preview
      // above its actions; the two footer buttons side by side under the note, stretched.
      EXPECT_GE(em(j->badge()).y(), em(j->subtitulo()).y() + j->subtitulo()->height());
      EXPECT_EQ(em(j->badge()).x(), em(j->subtitulo()).x());
      EXPECT_GT(em(razao).y(), em(nome).y());
      EXPECT_EQ(em(razao).x(), em(nome).x());
      EXPECT_GT(em(j->botao_selecionar_logo()).y(),
                em(j->preview_logo()).y() + j->preview_logo()->height());
      EXPECT_EQ(em(j->botao_salvar()).y(), em(j->botao_cancelar()).y());
      // Two pixels of tolerance, as an odd width cannot be split into equal halves.
      EXPECT_NEAR(j->botao_salvar()->width(), j->botao_cancelar()->width(), 2);
      EXPECT_GT(j->botao_salvar()->width() + j->botao_cancelar()->width(), largura / 2);
    } else {
      EXPECT_LT(em(j->badge()).y(), em(j->subtitulo()).y() + j->subtitulo()->height());
      EXPECT_GT(em(j->badge()).x(), em(j->subtitulo()).x() + j->subtitulo()->width());
      EXPECT_EQ(em(razao).y(), em(nome).y());
      EXPECT_GT(em(razao).x(), em(nome).x() + nome->width());
      EXPECT_GT(em(j->botao_selecionar_logo()).x(),
                em(j->preview_logo()).x() + j->preview_logo()->width());
    }
    // Checked apart from the narrow branch, because a narrow window may have its picture buttons
    // side by side, as at 640 and 700.
    if (j->botoes_empilhados()) {
      EXPECT_GT(em(j->botao_remover_logo()).y(), em(j->botao_selecionar_logo()).y());
      EXPECT_EQ(j->botao_remover_logo()->width(), j->botao_selecionar_logo()->width());
      EXPECT_EQ(j->botao_remover_assinatura()->width(), j->botao_selecionar_assinatura()->width());
    } else {
      EXPECT_EQ(em(j->botao_remover_logo()).y(), em(j->botao_selecionar_logo()).y());
    }
    // Nothing runs past the page's right edge.
    const int direita = j->rolagem()->viewport()->width();
    for (QWidget* w :
         std::initializer_list<QWidget*>{j->botao_salvar(), j->botao_remover_assinatura(), razao,
                                         j->campo("cargo"), j->info_assinatura(), j->badge()})
      EXPECT_LE(w->mapTo(j->rolagem()->widget(), QPoint(w->width(), 0)).x(), direita);
  }
}

TEST_F(PerfilEmpresaJanela, TecladoOrdemDeTabEscapeEEnter) {
  auto j = janela();
  // Tab goes through the page in reading order.
  const std::vector<QWidget*> esperado = {j->botao_selecionar_logo(),
                                          j->botao_remover_logo(),
                                          j->campo("nome_fantasia"),
                                          j->campo("razao_social"),
                                          j->campo("cnpj"),
                                          j->campo("telefone"),
                                          j->campo("email"),
                                          j->campo("endereco"),
                                          j->campo("cidade"),
                                          j->campo("uf"),
                                          j->campo("responsavel"),
                                          j->campo("cargo"),
                                          j->campo("registro_profissional"),
                                          j->botao_selecionar_assinatura(),
                                          j->botao_remover_assinatura(),
                                          j->botao_cancelar(),
                                          j->botao_salvar()};
  std::vector<QWidget*> ordem;
  QWidget* w = j->botao_selecionar_logo();
  do {
    // The chain also holds widgets that Tab skips, so only visible ones that accept Tab are kept.
    // The chain is a ring, which is why the loop ends on returning to the first button.
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(j.get())) ordem.push_back(w);
    w = w->nextInFocusChain();
  } while (w != j->botao_selecionar_logo());
  EXPECT_EQ(ordem, esperado);

  // Return on "SALVAR PERFIL" saves (here: refused for the empty name).
  {
    RoteiroDialogos roteiro;
    j->botao_salvar()->setFocus();
    tecla(j->botao_salvar(), Qt::Key_Return);
    // Nothing was stored in this folder, so the name is empty and the one dialog is the warning,
    // which leaves the window open for the Escape below.
    EXPECT_EQ(roteiro.titulos(), QStringList{"Perfil da empresa"});
  }
  // Escape closes without saving.
  tecla(j->campo("nome_fantasia"), Qt::Key_Escape);
  EXPECT_FALSE(j->isVisible());
  EXPECT_FALSE(QFile::exists(pe::caminho_perfil(dados_)));
}

TEST_F(PerfilEmpresaJanela, RodaRolaAPaginaSoQuandoElaNaoCabe) {
  auto j = janela();
  mostrar_com_tamanho(j.get(), QSize(700, 420));
  QScrollBar* barra = j->rolagem()->verticalScrollBar();
  // Without something to scroll, the movements below could not be seen.
  ASSERT_GT(barra->maximum(), 0);
  // Only the system's own wheel events climb from a field up to the page, so they are sent to
  // the page itself (and to its scroll bar).
  auto rodar = [&](QWidget* sobre, int delta) {
    const QPointF p(5, 5);
    // The angle is in eighths of a degree, 120 for one notch of a common wheel; the pixel delta is
    // left empty.
    QWheelEvent e(p, sobre->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(sobre, &e);
  };
  // A notch moves one unit and a positive delta moves up: -360 gives 3 units down, 240 gives 2 up.
  // Less than a notch still counts as one, so -30 moves 1 and 50 moves -1.
  const struct {
    int delta, unidades;
  } casos[] = {{-120, 1}, {-360, 3}, {-30, 1}, {240, -2}, {50, -1}};
  for (QWidget* alvo : {j->rolagem()->viewport(), static_cast<QWidget*>(barra)}) {
    for (const auto& c : casos) {
      // Starting from the middle leaves room both ways, so neither end of the bar cuts a movement
      // short.
      barra->setValue(barra->maximum() / 2);
      const int antes = barra->value();
      rodar(alvo, c.delta);
      EXPECT_EQ(barra->value(), antes + c.unidades * barra->singleStep()) << c.delta;
    }
  }
  // A page that fits takes the wheel without moving.
  mostrar_com_tamanho(j.get(), QSize(1040, 2400));
  ASSERT_EQ(barra->maximum(), 0);
  rodar(j->rolagem()->viewport(), -120);
  EXPECT_EQ(barra->value(), 0);
}

TEST(GeometriaPerfilEmpresa, CabeNaAreaUtilDoMonitor) {
  // The area is left, top, right, bottom. The expected sizes are 1040 x 760 at most, or the area
  // less 28 across and 78 down, and the window is centred: 1366 x 728 gives 1040 x 650 at (163,
  // 39), and 640 x 440 gives 612 x 362 at (14, 39). In 400 x 300 the least size of 520 x 360 wins,
  // and the corner is held at (8, 8) instead of going negative.
  const struct {
    plataforma::Retangulo area;
    GeometriaJanela esperada;  // x, y, largura, altura, mínimos
  } casos[] = {
      {{0, 0, 1920, 1040}, {440, 140, 1040, 760, 520, 360}},
      {{0, 0, 1366, 728}, {163, 39, 1040, 650, 520, 360}},
      {{1920, 0, 3200, 984}, {1920 + 120, 112, 1040, 760, 520, 360}},
      {{0, 0, 640, 440}, {14, 39, 612, 362, 520, 360}},
      {{0, 0, 400, 300}, {8, 8, 520, 360, 520, 360}},
  };
  for (const auto& c : casos) {
    const GeometriaJanela g = geometria_janela_perfil_empresa(c.area);
    // Names the case by the width of its area, so the third one reads 1280 and not 3200.
    SCOPED_TRACE(c.area.direita - c.area.esquerda);
    EXPECT_EQ(g.x, c.esperada.x);
    EXPECT_EQ(g.y, c.esperada.y);
    EXPECT_EQ(g.largura, c.esperada.largura);
    EXPECT_EQ(g.altura, c.esperada.altura);
    EXPECT_EQ(g.largura_minima, c.esperada.largura_minima);
    EXPECT_EQ(g.altura_minima, c.esperada.altura_minima);
  }
}

// The window as teste::capturar takes it, and its whole page (below the fold too) at each size.
void capturar_com_pagina(JanelaPerfilEmpresa* j, const char* nome) {
  teste::capturar(j, nome);
  const QString pasta = qEnvironmentVariable("KORVA_CAPTURAS");
  // Without the variable no page pictures are written, and the window is not put through the sizes
  // below.
  if (pasta.isEmpty()) return;
  for (const QSize tamanho :
       {QSize(540, 420), QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    mostrar_com_tamanho(j, tamanho);
    // Grabs the widget inside the scroll area, not the viewport, so the parts scrolled out of view
    // are drawn too. The first arg() fills %1 and %2 together, and the next two fill in the width
    // and height.
    j->rolagem()->widget()->grab().save(QStringLiteral("%1/%2_pagina_%3x%4.png")
                                            .arg(pasta, nome)
                                            .arg(tamanho.width())
                                            .arg(tamanho.height()));
  }
}

// Pictures for a person to look at (KORVA_CAPTURAS): without and with pictures.
TEST_F(PerfilEmpresaJanela, Capturas) {
  // Opened before perfil_existente() writes anything, so this window finds no profile to load.
  auto sem = janela();
  capturar_com_pagina(sem.get(), "perfil_empresa_sem_logo");
  perfil_existente();
  QImage logo(QSize(600, 240), QImage::Format_RGBA8888);
  logo.fill(Qt::transparent);
  // An opaque block of 520 x 200 inside a transparent margin; its red rises with x and starts
  // again at 255 and 510, which makes stretching or cropping easy to see.
  for (int y = 20; y < 220; ++y)
    for (int x = 40; x < 560; ++x) logo.setPixelColor(x, y, QColor(x % 255, 120, 200));
  // Written straight over the stored blue logo; the profile already points to this path, so the
  // next window shows it without a pick or a save.
  ASSERT_TRUE(logo.save(QDir(dados_).filePath("assets/logo_empresa.png")));
  auto com = janela();
  // Typed into the window for the picture alone; nothing here saves it.
  com->campo("cnpj")->setText("11.222.333/0001-81");
  com->campo("uf")->setText("SP");
  capturar_com_pagina(com.get(), "perfil_empresa_com_logo");
}

}  // namespace
}  // namespace korva
