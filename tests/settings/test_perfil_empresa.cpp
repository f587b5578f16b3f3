// The company profile on real files in a temporary data folder: CNPJ mask and check digits,
// defaults for a missing or broken file, the save (all or nothing) and the picked pictures, which
// replace the stored ones only when the profile is saved.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <csignal>
#include <iostream>

#include "settings/perfil_empresa.h"

namespace korva::perfil_empresa {
namespace {

// A file that cannot be opened reads as empty bytes.
QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it, and a failure here leaves only this helper, not the
// calling test. The file is closed when `f` goes out of scope, so the bytes are on disk before the
// caller reads them.
void escrever(const QString& caminho, const QByteArray& bytes) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A small picture with a transparent margin and one colour inside.
QImage figura(QColor cor, int w = 8, int h = 6) {
  // The margin is two columns at each side and one row above and below. The default 8x6 picture
  // therefore has a 4x4 coloured block, a size the cropping checks rely on.
  QImage img(w, h, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  for (int y = 1; y < h - 1; ++y)
    for (int x = 2; x < w - 2; ++x) img.setPixelColor(x, y, cor);
  return img;
}

// A failed import is recorded without stopping the test, and an empty import is returned so that
// the caller still has a value to pass on.
ImagemImportada importada(const QString& arquivo, TipoImagem tipo) {
  QString erro;
  auto r = importar_imagem(arquivo, tipo, &erro);
  EXPECT_TRUE(r) << erro.toStdString();
  return r ? *r : ImagemImportada{};
}

TEST(PerfilEmpresa, DigitosVerificadoresDoCnpj) {
  struct {
    const char* cnpj;
    bool valido;
  } casos[] = {
      {"11222333000181", true},      {"11.222.333/0001-81", true}, {"11.222.333/0001-80", false},
      {"11.222.333/0001-91", false}, {"11111111111111", false},    {"00000000000000", false},
      {"1122233300018", false},      {"112223330001811", false},   {"", false},
      {"04.252.011/0001-10", true},
  };
  for (const auto& c : casos) EXPECT_EQ(validar_cnpj(c.cnpj), c.valido) << c.cnpj;
}

// A separator appears only once a digit follows it: "11" stays as it is and "112" becomes "11.2".
// The text is reduced to its digits and masked again, so input that already holds part of the mask
// gives the same result as bare digits.
TEST(PerfilEmpresa, MascaraDoCnpjAoDigitar) {
  struct {
    const char* digitado;
    const char* mascarado;
  } casos[] = {
      {"", ""},
      {"11", "11"},
      {"112", "11.2"},
      {"11222", "11.222"},
      {"112223", "11.222.3"},
      {"112223330", "11.222.333/0"},
      {"112223330001", "11.222.333/0001"},
      {"1122233300018", "11.222.333/0001-8"},
      {"11222333000181", "11.222.333/0001-81"},
      {"11a222 333000181999", "11.222.333/0001-81"},  // letters dropped, cut at 14 digits
      {"11.222.3330", "11.222.333/0"},
  };
  for (const auto& c : casos) EXPECT_EQ(formatar_cnpj(c.digitado), c.mascarado) << c.digitado;

  // The cursor jumps to the end only when the mask changed the text.
  const CampoCnpj mudou = mascarar_cnpj_digitado("112223", 3);
  EXPECT_EQ(mudou.texto, "11.222.3");
  // 8 is the length of "11.222.3", the position after its last character.
  EXPECT_EQ(mudou.cursor, 8);
  const CampoCnpj igual = mascarar_cnpj_digitado("11.222", 2);
  EXPECT_EQ(igual.texto, "11.222");
  EXPECT_EQ(igual.cursor, 2);
}

TEST(PerfilEmpresa, ArquivoAusenteOuQuebradoDaOsPadroesSemMexerNele) {
  QTemporaryDir tmp;
  EXPECT_EQ(carregar_perfil(tmp.path()), PERFIL_PADRAO());
  EXPECT_FALSE(QFile::exists(caminho_perfil(tmp.path())));
  EXPECT_FALSE(perfil_configurado(Json(), tmp.path()));

  for (const char* conteudo : {"{\"nome_fantasia\": ", "[\"nome_fantasia\", \"X\"]", "42", ""}) {
    escrever(caminho_perfil(tmp.path()), conteudo);
    EXPECT_EQ(carregar_perfil(tmp.path()), PERFIL_PADRAO()) << conteudo;
    EXPECT_EQ(ler(caminho_perfil(tmp.path())), QByteArray(conteudo)) << conteudo;
    EXPECT_TRUE(ler_perfil(tmp.path()).ilegivel) << conteudo;
  }

  // The operator's save replaces it, keeping the original beside it; a failed save keeps both.
  const QByteArray quebrado = "{\"nome_fantasia\": ";
  escrever(caminho_perfil(tmp.path()), quebrado);
  const ResultadoSalvar r =
      salvar_perfil(montar_perfil({{"nome_fantasia", "Obra"}}), {}, tmp.path());
  ASSERT_TRUE(r.perfil);
  EXPECT_TRUE(r.copia_preservada.startsWith(caminho_perfil(tmp.path()) + "."))
      << r.copia_preservada.toStdString();
  EXPECT_TRUE(r.copia_preservada.endsWith(".corrompido"));
  EXPECT_EQ(ler(r.copia_preservada), quebrado);
  EXPECT_EQ(texto_campo(carregar_perfil(tmp.path()), "nome_fantasia"), "Obra");
  EXPECT_FALSE(ler_perfil(tmp.path()).ilegivel);
}

TEST(PerfilEmpresa, SalvarERecarregarComAcentos) {
  QTemporaryDir tmp;
  const Json campos = {{"nome_fantasia", "  Concreteira São João  "},
                       {"razao_social", "Ação & Construção Ltda."},
                       {"cnpj", "11222333000181"},
                       {"uf", " são paulo "},
                       {"cidade", "Ribeirão Preto"},
                       {"extra_da_janela", "não vai"}};
  // Building the record trims the fields, masks the CNPJ and keeps only known keys. The state is
  // trimmed, upper-cased and cut to two characters, not bytes: " são paulo " becomes "SÃ", with
  // the accented letter whole.
  const Json registro = montar_perfil(campos);
  EXPECT_EQ(registro["nome_fantasia"], "Concreteira São João");
  EXPECT_EQ(registro["uf"], "SÃ");
  EXPECT_EQ(registro["cnpj"], "11.222.333/0001-81");
  EXPECT_FALSE(registro.contains("extra_da_janela"));

  // Unlike the building step, the save keeps a key it does not know, so data added to the record
  // by other means is not lost.
  Json com_extra = registro;
  com_extra["chave_nova"] = "mantida";
  const ResultadoSalvar r = salvar_perfil(com_extra, {}, tmp.path());
  ASSERT_TRUE(r.perfil) << r.erro.toStdString();
  const Json lido = carregar_perfil(tmp.path());
  // The returned profile must equal what a fresh load gives, so a caller can go on with it without
  // reading the file again.
  EXPECT_EQ(lido, *r.perfil);
  EXPECT_EQ(lido["cidade"], "Ribeirão Preto");
  EXPECT_EQ(lido["chave_nova"], "mantida");
  EXPECT_TRUE(perfil_configurado(Json(), tmp.path()));
  // A record that is passed in is judged by itself: its blank name gives false although the stored
  // profile has a name.
  EXPECT_FALSE(perfil_configurado(Json{{"nome_fantasia", "  "}, {"cidade", "X"}}, tmp.path()));
  // UTF-8 as is, default keys first and in their order.
  EXPECT_TRUE(ler(caminho_perfil(tmp.path())).contains("Ribeirão Preto"));
  std::vector<std::string> chaves;
  for (const auto& [k, v] : lido.items()) chaves.push_back(k);
  EXPECT_EQ(chaves.front(), "nome_fantasia");
  // Index 14 is the fifteenth key, the last of the defaults; the extra key comes after it.
  EXPECT_EQ(chaves[14], "atualizado_em");
  EXPECT_EQ(chaves.back(), "chave_nova");

  // A second save keeps the first save's creation time.
  Json antigo = lido;
  // This date is put only into the file, not into `registro`. Seeing it in the result proves that
  // the save reads the stored profile before replacing it.
  antigo["criado_em"] = "2020-01-02T03:04:05";
  escrever(caminho_perfil(tmp.path()), QByteArray::fromStdString(antigo.dump()));
  const ResultadoSalvar r2 = salvar_perfil(registro, {}, tmp.path());
  ASSERT_TRUE(r2.perfil);
  EXPECT_EQ((*r2.perfil)["criado_em"], "2020-01-02T03:04:05");

  // A null record again means the stored profile. The copy carries its own capture time in place
  // of the creation time.
  const Json snap = snapshot_perfil(Json(), tmp.path());
  EXPECT_EQ(snap.size(), 14u);
  EXPECT_EQ(snap["razao_social"], "Ação & Construção Ltda.");
  EXPECT_TRUE(snap.contains("capturado_em"));
  EXPECT_FALSE(snap.contains("criado_em"));
}

TEST(PerfilEmpresa, ImportarFormatosDeImagem) {
  QTemporaryDir tmp;
  std::vector<const char*> formatos = {"png", "jpg", "bmp"};
  if (QImageReader::supportedImageFormats().contains("webp"))
    formatos.push_back("webp");
  else
    std::cout << "[  NOTA    ] sem suporte a WebP: formato não testado\n";
  for (const char* formato : formatos) {
    const QString origem = tmp.filePath(QStringLiteral("origem.") + formato);
    ASSERT_TRUE(figura(Qt::red, 40, 30).save(origem)) << formato;
    const ImagemImportada img = importada(origem, TipoImagem::assinatura);
    EXPECT_EQ(img.imagem.size(), QSize(40, 30)) << formato;
    EXPECT_EQ(img.imagem.format(), QImage::Format_RGBA8888) << formato;
  }
  QString erro;
  escrever(tmp.filePath("falso.png"), "não é imagem");
  EXPECT_FALSE(importar_imagem(tmp.filePath("falso.png"), TipoImagem::logo, &erro));
  // The cause in Portuguese, not Qt's "Unsupported image format".
  EXPECT_EQ(erro,
            "O arquivo \"falso.png\" não é uma imagem legível (formato não suportado; use PNG, "
            "JPEG, BMP ou WebP).")
      << erro.toStdString();
  EXPECT_FALSE(importar_imagem(tmp.filePath("nao_existe.png"), TipoImagem::logo, &erro));
  EXPECT_FALSE(erro.isEmpty());
}

TEST(PerfilEmpresa, LogoEscolhidoSoSubstituiAoSalvar) {
  QTemporaryDir tmp;
  const QString dados = tmp.filePath("dados");
  Json perfil = montar_perfil({{"nome_fantasia", "Obra"}});
  perfil["logo_path"] = caminho_relativo_imagem(TipoImagem::logo).toStdString();
  ASSERT_TRUE(figura(Qt::blue).save(tmp.filePath("antigo.png")));
  ASSERT_TRUE(
      salvar_perfil(perfil, {importada(tmp.filePath("antigo.png"), TipoImagem::logo)}, dados)
          .perfil);
  const QString logo = caminho_logo_absoluto(carregar_perfil(dados), dados);
  ASSERT_EQ(logo, QDir(dados).filePath("assets/logo_empresa.png"));
  const QByteArray antes = ler(logo);
  const QByteArray perfil_antes = ler(caminho_perfil(dados));

  // Picked and then cancelled: the pending import is dropped, nothing on disk changed.
  ASSERT_TRUE(figura(Qt::green).save(tmp.filePath("novo.png")));
  { const ImagemImportada pendente = importada(tmp.filePath("novo.png"), TipoImagem::logo); }
  EXPECT_EQ(ler(logo), antes);
  EXPECT_EQ(ler(caminho_perfil(dados)), perfil_antes);

  // Picked and saved: replaced, and the signature slot is untouched.
  ASSERT_TRUE(
      salvar_perfil(perfil, {importada(tmp.filePath("novo.png"), TipoImagem::logo)}, dados).perfil);
  EXPECT_NE(ler(logo), antes);
  EXPECT_EQ(QImage(logo).pixelColor(3, 2), QColor(Qt::green));
  EXPECT_FALSE(QFile::exists(QDir(dados).filePath("assets/assinatura_responsavel.png")));

  // The display copy is cropped to the opaque pixels and only ever shrunk.
  EXPECT_EQ(carregar_logo(carregar_perfil(dados), QSize(180, 72), dados).size(), QSize(4, 4));
  EXPECT_EQ(ajustar_para_exibicao(figura(Qt::red, 404, 52), QSize(200, 200)).size(),
            QSize(200, 25));

  // A deleted file resolves to nothing.
  QFile::remove(logo);
  EXPECT_TRUE(caminho_logo_absoluto(carregar_perfil(dados), dados).isEmpty());
  EXPECT_TRUE(carregar_logo(carregar_perfil(dados), QSize(180, 72), dados).isNull());
}

TEST(PerfilEmpresa, SalvamentoQueFalhaDeixaTudoComoEstava) {
  QTemporaryDir tmp;
  const QString dados = tmp.path();
  ASSERT_TRUE(figura(Qt::blue).save(tmp.filePath("a.png")));
  ASSERT_TRUE(figura(Qt::green).save(tmp.filePath("b.png")));
  Json perfil = montar_perfil({{"nome_fantasia", "Antiga"}});
  ASSERT_TRUE(
      salvar_perfil(perfil, {importada(tmp.filePath("a.png"), TipoImagem::logo)}, dados).perfil);
  const QString logo = QDir(dados).filePath("assets/logo_empresa.png");
  const QByteArray perfil_antes = ler(caminho_perfil(dados));
  const QByteArray logo_antes = ler(logo);
  perfil["nome_fantasia"] = "Nova";

  // The signature's place is taken by a folder: the picture cannot be written, so neither the
  // profile nor the logo written before it may change.
  const QString assinatura = QDir(dados).filePath("assets/assinatura_responsavel.png");
  ASSERT_TRUE(QDir().mkpath(assinatura));
  const ResultadoSalvar r =
      salvar_perfil(perfil,
                    {importada(tmp.filePath("b.png"), TipoImagem::logo),
                     importada(tmp.filePath("b.png"), TipoImagem::assinatura)},
                    dados);
  EXPECT_FALSE(r.perfil);
  EXPECT_FALSE(r.erro.isEmpty());
  EXPECT_EQ(ler(caminho_perfil(dados)), perfil_antes);
  EXPECT_EQ(ler(logo), logo_antes);
  ASSERT_TRUE(QDir(assinatura).removeRecursively());

  // The profile file itself cannot be written (a file-size limit not even root escapes, the new
  // text being far larger than the old file): the logo already replaced is put back.
  perfil["endereco"] = std::string(64 * 1024, 'x');
  const auto anterior = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limite{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limite), 0);
  rlimit apertado = limite;
  apertado.rlim_cur = 16 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &apertado), 0);
  const ResultadoSalvar r2 =
      salvar_perfil(perfil, {importada(tmp.filePath("b.png"), TipoImagem::logo)}, dados);
  setrlimit(RLIMIT_FSIZE, &limite);
  std::signal(SIGXFSZ, anterior);
  EXPECT_FALSE(r2.perfil);
  EXPECT_TRUE(r2.erro.contains("perfil_empresa.json")) << r2.erro.toStdString();
  EXPECT_EQ(ler(caminho_perfil(dados)), perfil_antes);
  EXPECT_EQ(ler(logo), logo_antes);
  EXPECT_EQ(QDir(QDir(dados).filePath("assets")).entryList(QDir::Files),
            QStringList{"logo_empresa.png"});
}

// A stored path names a picture of the program's own folders by its name only: a settings file
// (or the cloud) cannot make a report embed another file of the computer, even one that exists.
TEST(PerfilEmpresa, ResolucaoDeCaminhos) {
  QTemporaryDir raiz;
  const QString dados = raiz.filePath("dados"), recursos = raiz.filePath("recursos");
  for (const char* pasta : {"dados/assets", "recursos/assets", "fora"})
    QDir().mkpath(raiz.filePath(pasta));
  escrever(recursos + "/assets/padrao.png", "x");
  escrever(dados + "/assets/logo_empresa.png", "x");
  escrever(dados + "/so_dados.png", "x");
  escrever(raiz.filePath("fora/segredo.png"), "x");
  const QString fora = raiz.filePath("fora/segredo.png");
  struct {
    QString caminho;
    QString esperado;
  } casos[] = {
      {"", ""},
      {"   ", ""},
      {"assets\\logo_empresa.png", dados + "/assets/logo_empresa.png"},
      {" assets/logo_empresa.png ", dados + "/assets/logo_empresa.png"},
      {"logo_empresa.png", dados + "/assets/logo_empresa.png"},
      {"assets\\padrao.png", recursos + "/assets/padrao.png"},
      {"sumiu.png", ""},
      // Outside the assets folders, however it is written.
      {"so_dados.png", ""},
      {"../fora/segredo.png", ""},
      {"..\\fora\\segredo.png", ""},
      {"assets/../../fora/segredo.png", ""},
      {"../../fora/segredo.png", ""},
      {fora, ""},
      {QDir::toNativeSeparators(fora), ""},
      {"\\\\servidor\\publico\\segredo.png", ""},
      {"//servidor/publico/segredo.png", ""},
      {"C:segredo.png", ""},
      {"assets/sub/padrao.png", ""},
      {"..", ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(resolver_caminho_imagem(c.caminho, dados, recursos), c.esperado)
        << c.caminho.toStdString();
  // The profile's two paths follow the same rule.
  const Json perfil = {{"logo_path", fora.toStdString()},
                       {"signature_path", "../fora/segredo.png"}};
  EXPECT_TRUE(caminho_logo_absoluto(perfil, dados).isEmpty());
  EXPECT_TRUE(caminho_assinatura_absoluto(perfil, dados).isEmpty());
}

}  // namespace
}  // namespace korva::perfil_empresa
