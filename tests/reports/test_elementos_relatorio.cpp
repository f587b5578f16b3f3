#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <limits>
#include <string_view>

#include "reports/laudo_autenticacao.h"
#include "reports/laudo_formato.h"

namespace korva::laudo {
namespace {

// Rounding works on the binary value of the double, and only an exact tie goes to the even digit.
// A missing value, NaN and both infinities give "-" instead of a number.
TEST(FormatoLaudo, NumeroBrArredondaComoABibliotecaC) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Caso {
    std::optional<double> valor;
    int casas;
    const char* esperado;
  } casos[] = {
      {0.125, 2, "0,12"},    // exact tie: to even
      {0.375, 2, "0,38"},    // exact tie: to even, upwards
      {2.675, 2, "2,67"},    // 2.67499999... in binary
      {1.005, 2, "1,00"},    // 1.00499999...
      {12.345, 2, "12,35"},  // 12.3450000000000006
      {-2.675, 2, "-2,67"},
      {-0.125, 2, "-0,12"},
      {-0.001, 2, "0,00"},  // rounds to zero: no minus sign
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {25.368, 1, "25,4"},
      {12345.678, 2, "12345,68"},  // no thousands separator
      {1234567890.125, 2, "1234567890,12"},
      {100.0, 0, "100"},
      {0.0, 3, "0,000"},
      {std::nullopt, 2, "-"},
      {nan, 2, "-"},
      {inf, 2, "-"},
      {-inf, 1, "-"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor ? std::to_string(*c.valor) : std::string("nada"));
    EXPECT_EQ(numero_br(c.valor, c.casas), QString::fromUtf8(c.esperado));
  }
  // Values read from records and typed text go through the same rounding.
  EXPECT_EQ(numero_br(2.675), "2,67");
  // A JSON number, whether fraction or integer, formats like a double, with two places when none
  // are given.
  EXPECT_EQ(numero_br(Json(0.125)), "0,12");
  EXPECT_EQ(numero_br(Json(30)), "30,00");
  // Typed text may use a comma or a point as decimal mark and may have blanks around it. "2,675"
  // becomes the double 2.675, which lies just below the tie and so gives 2,67.
  EXPECT_EQ(numero_br(Json("2,675")), "2,67");
  EXPECT_EQ(numero_br(QStringLiteral(" 25.368 "), 1), "25,4");
  // A boolean is not taken as 1, nor empty text as 0: whatever is not a number gives the dash.
  for (const Json& nao_numero : {Json(), Json("abc"), Json(""), Json(true), Json::array()})
    EXPECT_EQ(numero_br(nao_numero), "-") << nao_numero.dump();
  // The whole text has to be a number; the leading 25 is not picked out.
  EXPECT_EQ(numero_br(QStringLiteral("25 MPa")), "-");
}

// Blank text counts as missing, just like null or an empty optional. With a unit, a missing value
// gives a bare dash, while text that cannot be read as a number keeps the unit after it.
TEST(FormatoLaudo, TextoEValorComUnidade) {
  EXPECT_EQ(texto(QStringLiteral("  CP 01 ")), "CP 01");
  EXPECT_EQ(texto(QStringLiteral(" \t ")), "-");
  EXPECT_EQ(texto(std::optional<QString>{}), "-");
  EXPECT_EQ(texto(Json()), "-");
  EXPECT_EQ(texto(Json(" Obra Sul ")), "Obra Sul");
  EXPECT_EQ(texto(Json(100)), "100");

  EXPECT_EQ(valor_unidade(25.368, QStringLiteral("MPa")), "25,37 MPa");
  EXPECT_EQ(valor_unidade(std::optional<double>{}, QStringLiteral("MPa")), "-");
  // 12.5 is an exact tie at zero places, so it goes to the even 12 and not to 13.
  EXPECT_EQ(valor_unidade(QStringLiteral("12,5"), QStringLiteral("tf"), 0), "12 tf");
  EXPECT_EQ(valor_unidade(QStringLiteral("  "), QStringLiteral("MPa")), "-");
  // There but unreadable: the unit still says what was expected.
  EXPECT_EQ(valor_unidade(QStringLiteral("abc"), QStringLiteral("MPa")), "- MPa");
  EXPECT_EQ(valor_unidade(Json(), QStringLiteral("kN")), "-");
  EXPECT_EQ(valor_unidade(Json(100.0), QStringLiteral("tf"), 0), "100 tf");
}

TEST(FormatoLaudo, NomeDeArquivoEEmissao) {
  // A run of blanks becomes a single underscore and outer blanks vanish, each character that file
  // names cannot hold becomes one underscore, and accents stay. An empty name gives "-", so the
  // result is never empty.
  const std::pair<const char*, const char*> nomes[] = {
      {"CP 01/A", "CP_01_A"},
      {"", "-"},
      {"  Obra  Sul \t lote 3 ", "Obra_Sul_lote_3"},
      {R"(a<b>c:d"e\f|g?h*i)", "a_b_c_d_e_f_g_h_i"},
      {"Concreto São José", "Concreto_São_José"},
  };
  for (const auto& [nome, esperado] : nomes)
    EXPECT_EQ(limpar_nome_arquivo(QString::fromUtf8(nome)), QString::fromUtf8(esperado)) << nome;

  // Seconds are cut, not rounded: 09:05:59 stays 09:05. A date without a time is shown as
  // midnight.
  const std::pair<const char*, const char*> datas[] = {
      {"2026-08-11T14:03:27", "11/08/2026 14:03"},
      {"2026-08-11T14:03:27.512", "11/08/2026 14:03"},
      {"2026-01-02T09:05:59-03:00", "02/01/2026 09:05"},  // the wall time as written
      {"2026-08-11", "11/08/2026 00:00"},
      {"11/08/2026", "11/08/2026"},  // unreadable as ISO: shown as it is
      {"  ", "-"},
  };
  for (const auto& [iso, esperado] : datas)
    EXPECT_EQ(formatar_emissao(QString::fromUtf8(iso)), QString::fromUtf8(esperado)) << iso;
}

// Control characters and bidirectional controls never reach a file name; a NUL no longer ends
// it; tabs and line breaks are blanks like any other.
TEST(FormatoLaudo, NomeDeArquivoSemCaracteresDeControle) {
  using namespace std::literals;
  const std::pair<std::u16string_view, const char*> casos[] = {
      {u"CP\0 01"sv, "CP_01"},
      {u"A\0B"sv, "AB"},
      {u"L-07\tlote\r\n2"sv, "L-07_lote_2"},
      {u"x\x01y\x1Fz\x7F"sv, "xyz"},
      {u"laudo\u202Efdp.exe"sv, "laudofdp.exe"},
      {u"\u202A\u202B\u202C\u202Dok\u2066\u2067\u2068\u2069"sv, "ok"},
      {u"\0\u202E \x07"sv, "-"},
      {u"São\u200BJosé"sv, "São\u200BJosé"},  // an invisible character that is not a control
  };
  for (const auto& [nome, esperado] : casos) {
    const QString entrada = QStringView(nome.data(), qsizetype(nome.size())).toString();
    EXPECT_EQ(limpar_nome_arquivo(entrada), QString::fromUtf8(esperado)) << entrada.toStdString();
  }
}

// A typed text takes at most 80 characters and 160 UTF-8 bytes of a file name, cut between
// whole characters.
TEST(FormatoLaudo, ParteDoNomeDeArquivoLimitada) {
  const QString e_acento = QStringLiteral("e") + QChar(0x0301);  // é typed as a combining mark
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // outside the BMP: a surrogate pair
  struct Caso {
    const char* nome;
    QString entrada;
    qsizetype unidades;  // UTF-16 units kept
  } casos[] = {
      {"curto", QStringLiteral("CP 10/2"), 7},
      {"ascii", QString(300, QLatin1Char('a')), 80},
      {"acentos", QString(300, QChar(0x00E7)), 80},     // ç: 2 bytes, both limits at once
      {"tres bytes", QString(300, QChar(0x20AC)), 53},  // €: 3 bytes, the byte limit first
      {"par substituto", emoji.repeated(100), 80},      // 40 characters of 4 bytes
      {"par no limite", QStringLiteral("a") + emoji.repeated(100), 79},
      {"marca combinante", QStringLiteral("x") + e_acento.repeated(100), 79},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString parte = parte_nome_arquivo(c.entrada);
    EXPECT_EQ(parte.size(), c.unidades);
    EXPECT_TRUE(limpar_nome_arquivo(c.entrada).startsWith(parte));
    EXPECT_LE(parte.toUtf8().size(), LIMITE_PARTE_NOME_BYTES);
    EXPECT_LE(parte.toUcs4().size(), LIMITE_PARTE_NOME_CARACTERES);
    EXPECT_EQ(QString::fromUtf8(parte.toUtf8()), parte);  // no half of a pair left
  }
  EXPECT_TRUE(parte_nome_arquivo(QStringLiteral("x") + e_acento.repeated(100)).endsWith(e_acento));
  EXPECT_EQ(parte_nome_arquivo(QStringLiteral("  ")), "-");
}

TEST(EmissorLaudo, PadraoEPerfilConfigurado) {
  // Both paths are given here on purpose: without a profile they must not reach the result.
  const Json padrao = montar_dados_emissor(std::nullopt, "/x/logo.png", "/x/ass.png");
  EXPECT_EQ(padrao, dados_emissor_padrao());
  EXPECT_EQ(padrao["nome_fantasia"], "KDX Zezadodid");
  EXPECT_FALSE(padrao.contains("logo_absoluto"));  // no profile: neither logo nor signature
  EXPECT_EQ(montar_linhas_emissor(padrao), QStringList{"KDX Zezadodid"});

  // There is no razao_social here, so that the default has to fill it, and the address has outer
  // blanks that the printed line must lose.
  const Json perfil = {{"nome_fantasia", "Lab Concreto"},
                       {"cnpj", "12.345.678/0001-90"},
                       {"cidade", "Curitiba"},
                       {"uf", "PR"},
                       {"telefone", "(41) 3333-0000"},
                       {"email", "lab@exemplo.com.br"},
                       {"endereco", " Rua A, 10 "}};
  const Json dados = montar_dados_emissor(perfil, "/x/logo.png", "");
  EXPECT_EQ(dados["razao_social"], "KDX Zezadodid");  // keys the profile lacks keep the default
  EXPECT_EQ(dados["logo_absoluto"], "/x/logo.png");
  // With a profile the key is there even when the path is empty.
  EXPECT_EQ(dados["assinatura_absoluto"], "");
  // CNPJ and city share a line, as do telephone and e-mail, joined by " - ". When one half is
  // missing, the separator has to go with it, which the cases below check.
  EXPECT_EQ(montar_linhas_emissor(dados),
            (QStringList{"Lab Concreto", "CNPJ: 12.345.678/0001-90 - Curitiba/PR",
                         "(41) 3333-0000 - lab@exemplo.com.br", "Rua A, 10"}));

  // Lines with nothing to say are left out; a UF without a city is not shown.
  struct Caso {
    // Laid over the complete data above, so a case names only the keys it changes.
    Json mudanca;
    QStringList esperado;
  } casos[] = {
      {{{"cnpj", " "}, {"uf", ""}},
       {"Lab Concreto", "Curitiba", "(41) 3333-0000 - lab@exemplo.com.br", "Rua A, 10"}},
      {{{"cidade", ""}, {"telefone", ""}, {"endereco", nullptr}},
       {"Lab Concreto", "CNPJ: 12.345.678/0001-90", "lab@exemplo.com.br"}},
      {{{"cnpj", ""}, {"cidade", " "}, {"email", ""}, {"telefone", ""}, {"endereco", ""}},
       {"Lab Concreto"}},
  };
  for (const auto& c : casos) {
    Json d = dados;
    // A null overwrites the key and does not remove it, so the address case checks that null is
    // treated like blank text.
    d.update(c.mudanca);
    EXPECT_EQ(montar_linhas_emissor(d), c.esperado) << c.mudanca.dump();
  }
}

// The fingerprint is a list of eight texts in a fixed order, so two records can be compared with
// ==. Numbers become text (100 gives "100") and a field that is not there holds its place with
// "-".
TEST(EquipamentoLaudo, FingerprintSeparaPrensaECertificado) {
  const Json a = {{"fabricante", "Kdx"},
                  {"modelo", "P100"},
                  {"capacidade_tf", 100},
                  {"numero_serie", "S-1"},
                  {"certificado_calibracao_numero", "C-7"},
                  {"observacoes", "revisada"},
                  {"_origem", "ensaio"}};
  Json b = a;
  b["observacoes"] = "outra";  // not part of the equipment's identity
  EXPECT_EQ(fingerprint_equipamento(a), fingerprint_equipamento(b));
  // A new certificate makes a different fingerprint even though press and serial number stay the
  // same.
  b["certificado_calibracao_numero"] = "C-8";
  EXPECT_NE(fingerprint_equipamento(a), fingerprint_equipamento(b));
  EXPECT_EQ(fingerprint_equipamento(a),
            (QStringList{"Kdx", "P100", "100", "S-1", "C-7", "-", "-", "-"}));
  // No equipment at all gives eight dashes, so two records without equipment compare equal.
  EXPECT_EQ(fingerprint_equipamento(std::nullopt), QStringList(8, "-"));
}

// The SHA-256 of `texto` in upper-case hexadecimal, computed by another program.
QString sha256_externo(const QString& texto) {
  QProcess p;
  // Reads standard input as raw bytes and prints without a line end, so the output is exactly the
  // 64 digits.
  p.start("python3", {"-c",
                      "import sys,hashlib;"
                      "print(hashlib.sha256(sys.stdin.buffer.read()).hexdigest().upper(),end='')"});
  // The hash is taken over UTF-8 bytes, which matters for accented names such as "São José".
  p.write(texto.toUtf8());
  // Python's read() returns only at the end of its input; without this call the process would wait
  // until the time-out below.
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(10000));
  return QString::fromLatin1(p.readAllStandardOutput());
}

// One document with the exact texts expected from it, written out literally so that a change in
// field order or separator shows up as a failure.
struct CasoCodigo {
  const char* nome;
  IdentidadeDocumento documento;
  Json emissor;
  std::optional<Json> equipamento;
  const char* entrada;  // the text that is hashed
  const char* payload;  // the QR text, with CODIGO and HASH appended by the test
};

// The hashed text keeps the issue time in ISO form, while the QR text shows it formatted. Blank
// samples are dropped and " P100 " is trimmed in both. When no sample is left, the hashed text has
// an empty field between two bars but the QR text has "-"; other missing fields are "-" in both.
std::vector<CasoCodigo> casos_codigo() {
  const Json emissor = {{"nome_fantasia", "Concreto São José"}, {"cnpj", "12.345.678/0001-90"}};
  const Json equipamento = {{"modelo", " P100 "}, {"numero_serie", "S-1"}, {"fabricante", "Kdx"}};
  return {
      {"completo",
       {"REL-2026-000042", "2026-08-11T14:03:27", "CONJUNTO", {"CP 01", " ", "CP 02", ""}},
       emissor,
       equipamento,
       "REL-2026-000042|CONJUNTO|Concreto São José|12.345.678/0001-90|2026-08-11T14:03:27|"
       "CP 01,CP 02|P100|S-1",
       "KDX KORVA\nRELATORIO=REL-2026-000042\nTIPO=CONJUNTO\nEMISSAO=11/08/2026 14:03\n"
       "EMPRESA=Concreto São José\nCNPJ=12.345.678/0001-90\nAMOSTRAS=CP 01,CP 02\n"
       "EQUIPAMENTO=P100\nSERIE=S-1\n"},
      {"sem perfil, sem equipamento, amostras em branco",
       {"REL-2026-000001", "2026-01-02T09:05:00", "INDIVIDUAL", {"  "}},
       dados_emissor_padrao(),
       std::nullopt,
       "REL-2026-000001|INDIVIDUAL|KDX Zezadodid|-|2026-01-02T09:05:00||-|-",
       "KDX KORVA\nRELATORIO=REL-2026-000001\nTIPO=INDIVIDUAL\nEMISSAO=02/01/2026 09:05\n"
       "EMPRESA=KDX Zezadodid\nCNPJ=-\nAMOSTRAS=-\nEQUIPAMENTO=-\nSERIE=-\n"},
  };
}

TEST(AutenticacaoLaudo, CodigoEPayloadDoQr) {
  for (const auto& c : casos_codigo()) {
    SCOPED_TRACE(c.nome);
    const CodigoVerificacao codigo =
        gerar_codigo_verificacao(c.documento, c.emissor, c.equipamento);
    // Computed outside the program, from the literal text and not from anything the tested code
    // built.
    const QString esperado = sha256_externo(QString::fromUtf8(c.entrada));
    // If python3 did not run, the text would be empty; this stops the test here with a clear
    // cause.
    ASSERT_EQ(esperado.size(), 64);
    EXPECT_EQ(codigo.hash, esperado);
    // The code is the first 16 digits of the hash in groups of four: a hash starting
    // 0123456789ABCDEF gives 0123-4567-89AB-CDEF.
    EXPECT_EQ(codigo.codigo, esperado.left(4) + '-' + esperado.mid(4, 4) + '-' +
                                 esperado.mid(8, 4) + '-' + esperado.mid(12, 4));
    // The hash ends the text with no line end after it, which lets the reader below drop the one
    // that zbarimg adds.
    EXPECT_EQ(montar_payload_qr(c.documento, c.emissor, c.equipamento, codigo),
              QString::fromUtf8(c.payload) + "CODIGO=" + codigo.codigo + "\nHASH=" + codigo.hash);
  }
  // The same document issued again gives the same code; a different serial does not.
  const auto c = casos_codigo().front();
  const auto primeiro = gerar_codigo_verificacao(c.documento, c.emissor, c.equipamento);
  EXPECT_EQ(gerar_codigo_verificacao(c.documento, c.emissor, c.equipamento).hash, primeiro.hash);
  // A copy in which only the serial number, the last field hashed, is different.
  Json outro = *c.equipamento;
  outro["numero_serie"] = "S-2";
  EXPECT_NE(gerar_codigo_verificacao(c.documento, c.emissor, outro).hash, primeiro.hash);
}

// What a common QR reader makes of the picture.
QString ler_qr(const QImage& imagem, const QString& pasta) {
  const QString arquivo = pasta + "/qr.png";
  EXPECT_TRUE(imagem.save(arquivo));
  QProcess p;
  // With --raw the output is the content alone, without the type of code in front.
  p.start("zbarimg", {"--raw", "-q", arquivo});
  EXPECT_TRUE(p.waitForFinished(20000));
  QString lido = QString::fromUtf8(p.readAllStandardOutput());
  // Just one line end is removed, so that line breaks belonging to the content stay.
  if (lido.endsWith('\n')) lido.chop(1);
  return lido;
}

TEST(AutenticacaoLaudo, QrLidoDeVoltaDaImagem) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  // Taken by value: the vector is a temporary and is gone after this statement.
  const auto c = casos_codigo().front();
  const QString payload =
      montar_payload_qr(c.documento, c.emissor, c.equipamento,
                        gerar_codigo_verificacao(c.documento, c.emissor, c.equipamento));
  // Past what level M holds: the symbol falls back to level L.
  const QString muitas_amostras = QStringLiteral("AMOSTRAS=") + QString("CP-0001,").repeated(310);
  // The long text has 9 + 310 × 8 = 2489 bytes. The largest symbol holds 2331 bytes at level M and
  // 2953 at level L, so it fits only at L, and the 3000 bytes tried after the loop fit at neither.
  for (const QString& texto_qr : {payload, QStringLiteral("KDX KORVA"), muitas_amostras}) {
    SCOPED_TRACE(texto_qr.left(40).toStdString());
    const auto matriz = gerar_matriz_qr(texto_qr);
    ASSERT_TRUE(matriz);
    // 21 modules is the side of the smallest QR symbol.
    ASSERT_GE(matriz->tamanho, 21);
    EXPECT_EQ(matriz->modulos.size(), std::size_t(matriz->tamanho * matriz->tamanho));
    const QImage img = imagem_qr(*matriz, 8, 4);
    // Each module is 8 pixels wide and the quiet zone adds 4 modules on each side, so the smallest
    // symbol gives (21 + 8) × 8 = 232 pixels.
    EXPECT_EQ(img.width(), (matriz->tamanho + 8) * 8);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));          // quiet zone
    EXPECT_EQ(img.pixelColor(4 * 8, 4 * 8), QColor(Qt::black));  // finder pattern corner
    // The full round trip: accents and line breaks of the payload must come back unchanged.
    EXPECT_EQ(ler_qr(img, pasta.path()), texto_qr);
  }
  // More than any QR code holds: nothing, not a broken symbol.
  EXPECT_FALSE(gerar_matriz_qr(QString(3000, 'x')));
}

TEST(AutenticacaoLaudo, QrPreencheOQuadradoPedido) {
  // Drawn into any square, the symbol scales to fill it exactly: the dark modules of the last
  // row and column of a finder pattern touch the quiet zone at the expected place.
  const auto matriz = gerar_matriz_qr(QStringLiteral("KDX KORVA"));
  ASSERT_TRUE(matriz);
  const int lado = matriz->tamanho + 2;  // one pixel per module, one of quiet zone
  // Three times the side, so that the symbol sits in the middle ninth with red all around it.
  QImage img(lado * 3, lado * 3, QImage::Format_RGB32);
  img.fill(Qt::red);
  QPainter pintor(&img);
  // The square is as wide as the symbol with its quiet zone, so one module covers exactly one
  // pixel. With 21 modules, lado is 23: the square covers pixels 23 to 45 and the modules 24 to
  // 44.
  desenhar_qr(pintor, *matriz, QRectF(lado, lado, lado, lado), 1);
  // Ends the painting before the pixels are read.
  pintor.end();
  EXPECT_EQ(img.pixelColor(lado - 1, lado - 1), QColor(Qt::red));  // outside: untouched
  EXPECT_EQ(img.pixelColor(lado, lado), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(lado + 1, lado + 1), QColor(Qt::black));
  // The bottom right corner has no finder pattern, so its colour depends on the content and is
  // taken from the matrix. With 21 modules this is pixel 44 and module 20, the last one.
  EXPECT_EQ(img.pixelColor(2 * lado - 2, 2 * lado - 2),
            matriz->escuro(lado - 3, lado - 3) ? QColor(Qt::black) : QColor(Qt::white));
  // The first pixel past the square: drawing must not spill over its right and bottom edges.
  EXPECT_EQ(img.pixelColor(2 * lado, 2 * lado), QColor(Qt::red));
}

}  // namespace
}  // namespace korva::laudo
