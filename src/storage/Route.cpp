#include "storage/Route.h"

#include "storage/SQLStatement.h"

namespace kelvo {

std::int32_t Route::selectedRouteID() {
  SQLStatement stmt("SELECT selectedRouteID FROM kelvo WHERE key=1");
  stmt.step();
  return stmt.columnInt();
}

}  // namespace kelvo
