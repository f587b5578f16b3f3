// Which scheduled samples may become the next test, by their display status and origin.
#include <gtest/gtest.h>

#include "screens/preparo_amostra.h"

namespace korva {
namespace {

// Each row becomes one optional item handed to recusa_preparo. A row whose mensagem is empty must
// give no refusal; the others must give that exact text and dialog kind. HOJE and ATRASADO over a
// stored PENDENTE pass, and origin CLOUD changes nothing.
TEST(PreparoAmostra, RecusasPorStatus) {
  const struct {
    const char* caso;
    bool existe;
    const char* status_exibicao;
    const char* status;  // as stored
    const char* origem;
    const char* mensagem;  // empty: may be prepared
    // Compared just for the refused rows; in the allowed ones the value has no effect.
    bool informacao;
  } casos[] = {
      {"apagada", false, "", "", "", "A amostra selecionada não está mais disponível.", false},
      {"realizada", true, "REALIZADO", "REALIZADO", "",
       "Esta amostra já foi vinculada a um ensaio realizado.", true},
      {"cancelada", true, "CANCELADO", "CANCELADO", "",
       "Reative a programação antes de preparar o ensaio.", false},
      {"pendente", true, "PENDENTE", "PENDENTE", "", "", false},
      {"hoje", true, "HOJE", "PENDENTE", "", "", false},
      {"atrasada", true, "ATRASADO", "PENDENTE", "", "", false},
      {"da cloud", true, "ATRASADO", "PENDENTE", "CLOUD", "", false},
      {"realizada da cloud", true, "REALIZADO", "REALIZADO", "cloud",
       "Esta amostra já foi vinculada a um ensaio realizado.", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Stays empty for "apagada", which stands for a sample that no longer exists.
    std::optional<agenda_amostras::ItemAgenda> a;
    if (c.existe) {
      a.emplace();
      a->id = 3;
      a->status_exibicao = QString::fromUtf8(c.status_exibicao);
      a->status = QString::fromUtf8(c.status);
      a->origem = QString::fromUtf8(c.origem);
    }
    const auto recusa = recusa_preparo(a);
    if (*c.mensagem == '\0') {
      // The streamed part runs on failure alone, so the empty optional of a passing row is not
      // dereferenced.
      EXPECT_FALSE(recusa) << recusa->mensagem.toStdString();
    } else {
      // Must be an ASSERT: the lines below dereference recusa. It also ends the whole table at the
      // first missing refusal.
      ASSERT_TRUE(recusa);
      EXPECT_EQ(recusa->mensagem, QString::fromUtf8(c.mensagem));
      EXPECT_EQ(recusa->informacao, c.informacao);
    }
  }
}

}  // namespace
}  // namespace korva
