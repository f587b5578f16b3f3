/*
 * Refuses a scheduled sample that is gone, done or cancelled, each with its own message, and lets
 * any other display status through, so a newly added status would be accepted.
 */
#include "screens/preparo_amostra.h"

namespace korva {

namespace aa = agenda_amostras;

std::optional<RecusaPreparo> recusa_preparo(const std::optional<aa::ItemAgenda>& amostra) {
  // Must come first, because the later checks dereference amostra.
  if (!amostra)
    return RecusaPreparo{QStringLiteral("A amostra selecionada não está mais disponível."), false};
  if (amostra->status_exibicao == QLatin1String(aa::STATUS_REALIZADO))
    return RecusaPreparo{QStringLiteral("Esta amostra já foi vinculada a um ensaio realizado."),
                         true};
  if (amostra->status_exibicao == QLatin1String(aa::STATUS_CANCELADO))
    return RecusaPreparo{QStringLiteral("Reative a programação antes de preparar o ensaio."),
                         false};
  return std::nullopt;
}

}  // namespace korva
