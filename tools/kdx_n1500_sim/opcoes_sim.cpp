/*
 * Turns the simulator's command line into a checked OpcoesSim, and turns that into a load profile,
 * a one-line description and the help text. Arguments are first split into a map of values and a
 * set of names seen; later steps look options up there by name, convert them, and check them
 * against each other. Everything stops at the first error, which comes back as text rather than as
 * an exception. The order of the steps matters, because the load limits depend on the decimal
 * places and the test checks depend on the profile.
 */
#include "opcoes_sim.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "base/tipos_ensaio.h"

namespace korva::sim {

namespace {

// Jitter of a hand pump when --ruido is not given, in tf.
constexpr double RUIDO_PADRAO_BOMBA_TF = 0.02;

// An option is recognised only if it is listed in one of these two sets, and the set decides
// whether the next argument is consumed as its value. A new option must be added here as well as
// read in a later step.
const std::set<std::string_view> OPCOES_COM_VALOR{
    "--porta",           "--endereco",     "--casas",        "--baud",
    "--paridade",        "--perfil",       "--carga",        "--tipo",
    "--area-mm2",        "--taxa",         "--pico",         "--carga-inicial",
    "--repouso-inicial", "--pausa",        "--ruido",        "--golpe",
    "--silencio-apos",   "--silencio-por", "--excecao-apos", "--excecao-por",
    "--excecao-codigo",  "--atraso-ms"};
const std::set<std::string_view> OPCOES_SEM_VALOR{"--repetir", "--excecao"};
// Options that only make sense for a test profile (prensa or bomba).
const std::set<std::string_view> OPCOES_DE_ENSAIO{
    "--tipo",    "--area-mm2", "--taxa", "--pico", "--carga-inicial", "--repouso-inicial",
    "--repetir", "--pausa",    "--golpe"};

// Never the C locale's decimal comma: the texts are read back by scripts and tests.
std::string numero(double valor, int casas) {
  // The largest double has 309 digits before the point, so 400 characters also hold the sign, the
  // point and the few decimals asked for here. If the conversion failed the result would be empty.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed, casas);
  return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

// The whole text must be a number: "0,45" stops at the comma and is refused, as are an empty text
// and a leading "+". The finiteness test is needed because from_chars accepts "inf" and "nan".
std::optional<double> ler_real(std::string_view s) {
  double v = 0.0;
  const char* fim = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), fim, v);
  if (ec != std::errc() || p != fim || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Trailing characters such as in "12x" and values that overflow an int both give nullopt.
std::optional<int> ler_inteiro(std::string_view s) {
  int v = 0;
  const char* fim = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), fim, v);
  if (ec != std::errc() || p != fim) return std::nullopt;
  return v;
}

// Parses "MPa/s[:segundos],..." into rate steps; empty on error.
std::vector<PassoTaxa> ler_taxas(std::string_view texto, std::string& erro) {
  std::vector<PassoTaxa> passos;
  std::size_t pos = 0;
  while (true) {
    // For "0.45:10,0.90:8,0.45" the passes see "0.45:10", "0.90:8" and "0.45"; the last finds no
    // comma and ends the loop.
    const std::size_t virgula = texto.find(',', pos);
    const std::string_view item = texto.substr(
        pos, virgula == std::string_view::npos ? std::string_view::npos : virgula - pos);
    const std::size_t dois_pontos = item.find(':');
    const auto mpa = ler_real(item.substr(0, dois_pontos));
    // An empty item, from an empty text or a trailing comma, fails here too. At least one step
    // therefore exists once the loop ends, which the use of back() below relies on.
    if (!mpa || *mpa <= 0.0) {
      erro = "taxa inválida em --taxa: \"" + std::string(item) +
             "\" (use MPa/s com ponto decimal, maior que zero)";
      return {};
    }
    PassoTaxa passo{.mpa_s = *mpa};
    if (dois_pontos != std::string_view::npos) {
      const auto dur = ler_real(item.substr(dois_pontos + 1));
      if (!dur || *dur <= 0.0) {
        erro = "duração inválida em --taxa: \"" + std::string(item) +
               "\" (use MPa/s:segundos, com segundos maior que zero)";
        return {};
      }
      passo.duracao_s = *dur;
    }
    passos.push_back(passo);
    if (virgula == std::string_view::npos) break;
    pos = virgula + 1;
  }
  // Writing the bound as i + 1 leaves the last step out of the check. An earlier step without an
  // end would never hand over to the next one.
  for (std::size_t i = 0; i + 1 < passos.size(); ++i) {
    if (!std::isfinite(passos[i].duracao_s)) {
      erro = "em --taxa, cada passo antes do último precisa de duração (MPa/s:segundos)";
      return {};
    }
  }
  // A duration typed on the last step is checked but then overridden: "0.45:10" alone still loads
  // until the peak.
  passos.back().duracao_s = INFINITO;  // the last step lasts until the peak
  return passos;
}

// Built from the table of test types, so the error message lists whatever types the table holds.
std::string chaves_tipos() {
  std::string s;
  for (const auto& t : TIPOS_ENSAIO) {
    if (!s.empty()) s += ", ";
    s += "\"" + std::string(t.chave) + "\"";
  }
  return s;
}

const char* nome_perfil(TipoPerfil p) {
  switch (p) {
    case TipoPerfil::repouso:
      return "repouso";
    case TipoPerfil::constante:
      return "constante";
    case TipoPerfil::prensa:
      return "prensa";
    case TipoPerfil::bomba:
      return "bomba";
  }
  return "";
}

// The parser proper, in the order its checks run. Each step returns an error text, empty on
// success; the first error found is the one reported.
class Analisador {
 public:
  // Keeps a reference, so `op` must outlive the parser. The maps and the error accumulate, so one
  // instance serves one command line.
  explicit Analisador(OpcoesSim& op) : op_(op) {}

  // Splitting comes first because the other steps read its results. The serial step must precede
  // the load checks, which need the decimal places, and the profile must be known before the
  // constant load and test steps.
  std::string analisar(const std::vector<std::string>& args, bool& ajuda) {
    if (auto e = separar(args, ajuda); !e.empty() || ajuda) return e;
    if (auto e = ler_linha_serial(); !e.empty()) return e;
    if (auto e = ler_perfil(); !e.empty()) return e;
    if (auto e = ler_carga_constante(); !e.empty()) return e;
    if (auto e = ler_ensaio(); !e.empty()) return e;
    return ler_falhas();
  }

 private:
  // Splits the arguments into option values ("--nome valor" or "--nome=valor") and the set of
  // options seen; stops at the first help request.
  std::string separar(const std::vector<std::string>& args, bool& ajuda) {
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::string nome = args[i];
      std::optional<std::string> valor;
      // Help wins over errors in later arguments, but not over one found earlier. A help word
      // standing where a value is expected is taken as that value, so "--porta --ajuda" does not
      // show the help.
      if (nome == "--ajuda" || nome == "-h" || nome == "--help") {
        ajuda = true;
        return {};
      }
      // Only the first "=" splits, so a value may contain others: "--porta=/tmp/a=b" gives
      // "/tmp/a=b". "--porta=" counts as given, with an empty value.
      if (const auto igual = nome.find('='); nome.starts_with("--") && igual != std::string::npos) {
        valor = nome.substr(igual + 1);
        nome = nome.substr(0, igual);
      }
      if (OPCOES_SEM_VALOR.contains(nome)) {
        if (valor) return "a opção " + nome + " não recebe valor";
      } else if (OPCOES_COM_VALOR.contains(nome)) {
        if (!valor) {
          if (i + 1 >= args.size()) return "falta o valor da opção " + nome;
          // The next argument is taken as it stands, even with a leading dash, which is what lets
          // "--carga -5" pass a negative load. Advancing `i` keeps it from being parsed as an
          // option.
          valor = args[++i];
        }
        valores_[nome] = *valor;
      } else if (nome.starts_with("-")) {
        return "opção desconhecida: " + nome;
      } else {
        return "argumento inesperado: \"" + nome + "\"";
      }
      // insert reports false for a name already there. Both spellings are caught, since the name
      // was cut at "=" before this point.
      if (!vistas_.insert(nome).second) return "a opção " + nome + " foi dada mais de uma vez";
    }
    return {};
  }

  // Port, slave address, decimal places, speed and parity.
  std::string ler_linha_serial() {
    const std::string* porta = texto("--porta");
    if (!porta || porta->empty()) return "informe a porta serial com --porta CAMINHO";
    op_.porta = *porta;

    // These helpers return nothing and leave the first failure in `erro_`, so a single test after
    // the group is enough.
    inteiro("--endereco", op_.endereco, 1, 247);
    inteiro("--casas", op_.casas, 0, 4);
    inteiro("--baud", op_.baud, 1, 4000000);
    if (!erro_.empty()) return erro_;
    static const std::set<int> BAUDS{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    // 9601 passes the range test above and is refused here with the list of supported speeds; a
    // malformed number was already reported as an invalid integer.
    if (!BAUDS.contains(op_.baud))
      return "velocidade não suportada em --baud: " + std::to_string(op_.baud) +
             " (use 1200, 2400, 4800, 9600, 19200, 38400, 57600 ou 115200)";
    if (const std::string* s = texto("--paridade")) {
      // The whole text must be one letter, so "Even" is refused. Lower case is stored as upper
      // case, so the rest of the program sees only N, E or O.
      if (*s == "N" || *s == "n" || *s == "E" || *s == "e" || *s == "O" || *s == "o")
        op_.paridade = static_cast<char>(std::toupper(static_cast<unsigned char>((*s)[0])));
      else
        return "paridade inválida em --paridade: \"" + *s + "\" (use N, E ou O)";
    }
    return {};
  }

  // The profile, and the options that do not go with it.
  std::string ler_perfil() {
    if (const std::string* s = texto("--perfil")) {
      if (*s == "repouso")
        op_.perfil = TipoPerfil::repouso;
      else if (*s == "constante")
        op_.perfil = TipoPerfil::constante;
      else if (*s == "prensa")
        op_.perfil = TipoPerfil::prensa;
      else if (*s == "bomba")
        op_.perfil = TipoPerfil::bomba;
      else
        return "perfil desconhecido: \"" + *s + "\" (use repouso, constante, prensa ou bomba)";
    }
    // Without --perfil the profile is still repouso, so "--pico 20" alone is refused here. The set
    // is sorted, so the alphabetically first misplaced option is reported, not the first one
    // typed.
    for (const auto& nome : vistas_) {
      if (!de_ensaio() && OPCOES_DE_ENSAIO.contains(nome))
        return "a opção " + nome + " só vale com --perfil prensa ou bomba";
    }
    if (vistas_.contains("--golpe") && op_.perfil != TipoPerfil::bomba)
      return "a opção --golpe só vale com --perfil bomba";
    // The two sides differ in exactly two cases: a constant profile without its load, and a load
    // given to another profile. The profile then tells which message applies.
    if (vistas_.contains("--carga") != (op_.perfil == TipoPerfil::constante))
      return op_.perfil == TipoPerfil::constante ? "o perfil constante exige --carga TF"
                                                 : "a opção --carga só vale com --perfil constante";
    if (vistas_.contains("--ruido") && op_.perfil == TipoPerfil::repouso)
      return "a opção --ruido não vale com --perfil repouso";
    return {};
  }

  std::string ler_carga_constante() {
    if (op_.perfil != TipoPerfil::constante) return {};
    const std::string* s = texto("--carga");
    // `s` cannot be null: `ler_perfil` has already refused a constant profile without --carga.
    const auto v = ler_real(*s);
    if (!v)
      return "valor inválido para --carga: \"" + *s + "\" (esperado número com ponto decimal)";
    op_.carga_tf = *v;
    return cabe("--carga", op_.carga_tf);
  }

  // The test's parameters (read for every profile; checked against the peak only for a test).
  std::string ler_ensaio() {
    ParametrosEnsaio& e = op_.ensaio;
    e.acionamento = op_.perfil == TipoPerfil::bomba ? Acionamento::bomba : Acionamento::prensa;
    // Defaults that depend on the profile are set before the options are read, because `real`
    // leaves its target alone when the option is absent.
    e.ruido_tf = op_.perfil == TipoPerfil::bomba ? RUIDO_PADRAO_BOMBA_TF : 0.0;
    real("--ruido", e.ruido_tf, 0.0, false);
    real("--pico", e.pico_tf, 0.0, true);
    real("--carga-inicial", e.carga_inicial_tf, 0.0, false);
    real("--repouso-inicial", e.repouso_inicial_s, 0.0, false);
    real("--pausa", e.pausa_s, 0.0, false);
    real("--golpe", e.golpe_s, 0.0, true);
    // The zero is only a placeholder; it is copied to the options further down only when
    // --area-mm2 was given and passed its check.
    double area = 0.0;
    real("--area-mm2", area, 0.0, true);
    if (!erro_.empty()) return erro_;
    e.repetir = vistas_.contains("--repetir");
    if (const std::string* s = texto("--taxa")) {
      // `erro_` is known to be empty here, so any text in it afterwards comes from the rates.
      e.taxas = ler_taxas(*s, erro_);
      if (!erro_.empty()) return erro_;
    }
    if (const std::string* s = texto("--tipo")) op_.tipo = *s;
    // The type must exist even when --area-mm2 makes its nominal area unnecessary, and whatever
    // the profile.
    const auto nominal = area_nominal_mm2(op_.tipo);
    if (!nominal)
      return "tipo de ensaio desconhecido: \"" + op_.tipo + "\" (use " + chaves_tipos() + ")";
    if (vistas_.contains("--area-mm2")) op_.area_mm2 = area;
    e.area_mm2 = op_.area_mm2.value_or(*nominal);
    if (de_ensaio()) {
      if (auto m = cabe("--pico", e.pico_tf); !m.empty()) return m;
      // Equality is refused too, since the load would have no room left to rise.
      if (e.carga_inicial_tf >= e.pico_tf)
        return "--carga-inicial (" + numero(e.carga_inicial_tf, 2) +
               " tf) deve ser menor que --pico (" + numero(e.pico_tf, 2) + " tf)";
    }
    return {};
  }

  // The silence and exception windows, the exception code and the reply delay. A missing
  // companion option is reported even after a bad value, as it always was.
  std::string ler_falhas() {
    if (vistas_.contains("--silencio-apos")) {
      op_.silencio.ativa = true;
      real("--silencio-apos", op_.silencio.inicio_s, 0.0, false);
    } else if (vistas_.contains("--silencio-por")) {
      return "a opção --silencio-por exige --silencio-apos";
    }
    // Left out, the duration stays INFINITO and the silence lasts until the simulator stops.
    real("--silencio-por", op_.silencio.duracao_s, 0.0, true);
    // Plain --excecao starts the window at 0 s, because the start is changed only when
    // --excecao-apos is given. Both together are accepted, and the explicit start then counts.
    if (vistas_.contains("--excecao") || vistas_.contains("--excecao-apos")) {
      op_.excecao.ativa = true;
      real("--excecao-apos", op_.excecao.inicio_s, 0.0, false);
    } else if (vistas_.contains("--excecao-por") || vistas_.contains("--excecao-codigo")) {
      return "as opções --excecao-por e --excecao-codigo exigem --excecao ou --excecao-apos";
    }
    real("--excecao-por", op_.excecao.duracao_s, 0.0, true);
    inteiro("--excecao-codigo", op_.codigo_excecao, 1, 11);
    inteiro("--atraso-ms", op_.atraso_ms, 0, 60000);
    return erro_;
  }

  bool de_ensaio() const {
    return op_.perfil == TipoPerfil::prensa || op_.perfil == TipoPerfil::bomba;
  }

  // Null means the option was not given, which differs from an empty value. The pointer stays
  // valid because nothing is added to the map after `separar`.
  const std::string* texto(const char* nome) const {
    auto it = valores_.find(nome);
    return it == valores_.end() ? nullptr : &it->second;
  }

  // Reads a real option into `destino` when given; `minimo` is inclusive unless `estrito`. After
  // an error nothing more is read, and the first error stays.
  void real(const char* nome, double& destino, double minimo, bool estrito) {
    const std::string* s = texto(nome);
    if (!s || !erro_.empty()) return;
    const auto v = ler_real(*s);
    // At a minimum of 0, "--pico 0" is strict and refused, while "--ruido 0" is inclusive and
    // accepted.
    if (!v || (estrito ? *v <= minimo : *v < minimo)) {
      erro_ = std::string("valor inválido para ") + nome + ": \"" + *s + "\" (esperado número " +
              (estrito ? "maior que " : "a partir de ") + numero(minimo, 0) +
              ", com ponto decimal)";
      return;
    }
    destino = *v;
  }

  // Like `real`, but both limits are inclusive; on an absent option or an error the target keeps
  // its default.
  void inteiro(const char* nome, int& destino, int minimo, int maximo) {
    const std::string* s = texto(nome);
    if (!s || !erro_.empty()) return;
    const auto v = ler_inteiro(*s);
    if (!v || *v < minimo || *v > maximo) {
      erro_ = std::string("valor inválido para ") + nome + ": \"" + *s +
              "\" (esperado inteiro de " + std::to_string(minimo) + " a " + std::to_string(maximo) +
              ")";
      return;
    }
    destino = *v;
  }

  // Empty when the load fits the holding register with the chosen decimal places.
  std::string cabe(const char* nome, double tf) const {
    // The register holds a signed 16-bit integer scaled by 10^casas. With 2 places the limit is
    // 32767 / 100 = 327.67 tf; with 4 it is 3.2767 tf, so a 20 tf peak needs 3 places or fewer.
    const double maximo_tf = 32767.0 / std::pow(10.0, op_.casas);
    // The limit is applied symmetrically, so -327.67 tf passes with 2 places and -327.68 does not.
    if (std::fabs(tf) <= maximo_tf) return {};
    return std::string("o valor de ") + nome + " (" + numero(tf, 2) +
           " tf) não cabe no registrador com " + std::to_string(op_.casas) +
           " casas decimais (máximo " + numero(maximo_tf, op_.casas) + " tf)";
  }

  OpcoesSim& op_;
  std::map<std::string, std::string> valores_;
  // Holds flags as well as options with values, so it answers whether an option was given;
  // `valores_` has no entry for flags.
  std::set<std::string> vistas_;
  // Shared by the reading helpers: once set, they skip all further reading, so the message
  // describes the first failure.
  std::string erro_;
};

}  // namespace

// The options are handed over only when parsing succeeded and no help was asked for. On an error
// the partly filled `op` is dropped, so a caller that finds `opcoes` present can use it without
// further checks.
ResultadoOpcoes analisar_opcoes(const std::vector<std::string>& args) {
  ResultadoOpcoes r;
  OpcoesSim op;
  r.erro = Analisador(op).analisar(args, r.ajuda);
  if (!r.ajuda && r.erro.empty()) r.opcoes = std::move(op);
  if (r.ajuda) r.erro.clear();
  return r;
}

// Expects options that came out of `analisar_opcoes`, since nothing is checked again here.
PerfilCarga montar_perfil(const OpcoesSim& op) {
  switch (op.perfil) {
    case TipoPerfil::repouso:
      return perfil_repouso();
    case TipoPerfil::constante:
      return perfil_constante(op.carga_tf, op.ensaio.ruido_tf);
    // Both test profiles use the same builder; the `acionamento` set during parsing is what tells
    // press from pump.
    case TipoPerfil::prensa:
    case TipoPerfil::bomba:
      return perfil_ensaio(op.ensaio);
  }
  return perfil_repouso();
}

std::string descrever_perfil(const OpcoesSim& op) {
  // Worded without the phase texts ("pico", "ruptura"...) so that whoever waits for a phase line
  // is not fooled by this one.
  std::string s = std::string("configuração: perfil ") + nome_perfil(op.perfil);
  // Returns before the test parameters, which hold values for every profile but drive only the
  // press and the pump.
  if (op.perfil == TipoPerfil::constante) return s + " · " + numero(op.carga_tf, 2) + " tf";
  if (op.perfil == TipoPerfil::repouso) return s;
  const ParametrosEnsaio& e = op.ensaio;
  s += " · " + op.tipo + " · área " + numero(e.area_mm2, 2) + " mm²";
  // Each rate is shown as typed and as the load rate it produces on the resolved area, which is
  // what can be compared with the readings.
  for (const auto& passo : e.taxas) {
    s += " · " + numero(passo.mpa_s, 2) + " MPa/s (" +
         numero(taxa_tf_s(passo.mpa_s, e.area_mm2), 3) + " tf/s)";
    // The last step is infinite and so prints no duration; only the steps before it do.
    if (std::isfinite(passo.duracao_s)) s += " por " + numero(passo.duracao_s, 1) + " s";
  }
  s += " · máximo " + numero(e.pico_tf, 2) + " tf";
  if (e.carga_inicial_tf > 0.0) s += " · carga inicial " + numero(e.carga_inicial_tf, 2) + " tf";
  if (e.repetir) s += " · repete após " + numero(e.pausa_s, 1) + " s";
  return s;
}

// Defaults and limits are typed by hand in this text, so a change to the OpcoesSim defaults or to
// the ranges in the parser has to be repeated here.
std::string texto_ajuda() {
  return R"(Uso: kdx-n1500-sim --porta CAMINHO [opções]

Simula o indicador N1500 como escravo Modbus RTU (função 3, registrador 0 = carga
em tf × 10^casas, inteiro de 16 bits com sinal). Feito para uma ponta de um par
de ptys: socat -d -d pty,raw,echo=0,link=A pty,raw,echo=0,link=B

Linha serial:
  --porta CAMINHO         porta serial (obrigatória)
  --endereco N            endereço Modbus, 1 a 247 (padrão 1)
  --casas N               casas decimais da PV, 0 a 4 (padrão 2)
  --baud N                velocidade em bit/s (padrão 9600)
  --paridade N|E|O        paridade (padrão N; 8 bits de dados, 1 de parada)

Perfil de carga:
  --perfil NOME           repouso (padrão), constante, prensa ou bomba
  --carga TF              carga fixa do perfil constante (negativa é aceita)
  --ruido TF              amplitude da oscilação da leitura (bomba: 0.02; demais: 0)
  Para prensa (rampa contínua) e bomba (golpes com patamares):
  --tipo CHAVE            tipo de ensaio para a área nominal (padrão "CP 10x20")
  --area-mm2 A            área em mm², no lugar da área nominal do tipo
  --taxa MPa/s[:s],...    taxa de carregamento (padrão 0.45); com vários passos,
                          cada um dura os segundos indicados e o último segue
                          até o pico (ex.: 0.45:10,0.90:8,0.45)
  --pico TF               carga de ruptura (padrão 20)
  --carga-inicial TF      a prensa já começa carregada com esta carga
  --repouso-inicial S     tempo parado antes de carregar (padrão 2)
  --golpe S               período de um golpe da bomba (padrão 1)
  --repetir               repete o ensaio depois de descarregar
  --pausa S               repouso entre repetições (padrão 5)

Falhas:
  --silencio-apos S       para de responder S segundos após ficar pronto
  --silencio-por S        volta a responder depois de S segundos de silêncio
  --atraso-ms N           responde N ms atrasado
  --excecao               responde exceção Modbus a toda leitura
  --excecao-apos S        responde exceção a partir de S segundos
  --excecao-por S         volta ao normal depois de S segundos de exceção
  --excecao-codigo N      código da exceção, 1 a 11 (padrão 2, endereço inválido)

  --ajuda                 mostra este texto

Imprime uma linha por mudança de fase e "pronto" quando atende na porta.
Encerra com SIGINT ou SIGTERM.
)";
}

}  // namespace korva::sim
